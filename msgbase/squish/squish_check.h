// Consistency check of a Squish base on disk, for tests and for sysops: both
// frame chains walked forward and backward over the same frames, the index
// in message-chain order, numbering and hashes, and frames that overlap or
// lie outside the data file. Reads only; takes no lock, so run it while no
// node writes. Damaged files give errors, never a crash or an endless walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SquishCheckReport {
  std::vector<std::string> errors;  // the base is not as the format requires
  std::vector<std::string> notes;   // harmless: space no chain uses, and such
  int32_t messages = 0;             // frames on the message chain
  int32_t free_frames = 0;          // frames on the free chain
  bool ok() const { return errors.empty(); }
};

// base_path names the base as SetBasePath takes it (an extension is cut).
SquishCheckReport CheckSquishBase(const std::string& base_path);
