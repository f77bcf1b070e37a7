// Consistency check of a Squish base on disk, for tests and for sysops: both
// frame chains walked forward and backward over the same frames, the index
// in message-chain order, numbering and hashes, and frames that overlap or
// lie outside the data file. Reads only; takes no lock, so run it while no
// node writes. Damaged files give problems, never a crash or an endless walk.
#pragma once

#include <string>

#include "msgbase/base_check.h"

namespace msgbase {

// base_path names the base as SetBasePath takes it (an extension is cut).
// messages counts the frames on the message chain.
BaseCheckReport CheckSquishBase(const std::string& base_path);

}  // namespace msgbase
