// A message base packed into one blob, for the damaged-input fixtures and
// the fuzz targets: the files of the base one after another, separated by
// the marker "==RVQ==".
//   JAM:    users.jhr, users.jdt, users.jdx, users.jlr
//   Squish: users.sqd, users.sqi, users.sql
//   *.MSG:  each piece one file, its name first up to a line feed
//           ("27.msg\n" then the bytes); a name that is not a plain 8.3-like
//           name (letters, digits, '.', '_', at most 12) becomes <index>.msg
// Pieces beyond the format's files are ignored; missing ones make no file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reliability {

inline constexpr char kPackMarker[] = "==RVQ==";

// Splits blob into its pieces.
std::vector<std::string> SplitPacked(const std::string& blob);

// Writes the base's files into dir (which must exist and be empty) and
// answers the path SetBasePath takes (see BasePathIn). False when a file
// could not be written.
bool UnpackBase(char letter, const std::string& blob, const std::string& dir,
                std::string& base_path);

// The files of a base in dir packed as above (files looked up without
// regard to letter case; *.MSG packs every file of the directory, sorted).
std::string PackBase(char letter, const std::string& dir);

}  // namespace reliability
