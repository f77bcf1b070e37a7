// The AreaId of each configured message base (type letter, directory, file
// name) and the test that its directory exists before the opener is asked.
#pragma once

#include <cstdint>
#include <string>

#include "app/post_config.h"

namespace app {

// The base path with one backslash appended unless it already ends in a
// separator ('\' or '/'); an empty path gives "\".
std::string BaseDirText(const std::string& base_path);
// Letter + directory text + file name (the file name only for JAM and
// Squish; a *.MSG base is the directory itself). A type code other than
// 0, 1, 2 gives the letter '?', which no format answers to.
std::string MakeAreaId(uint8_t type, const std::string& base_path, const std::string& base_file);
std::string UserAreaId(const PostConfig& config);
std::string SysopAreaId(const PostConfig& config);

// Whether the configured base directory exists: trailing separators are
// removed, the text cut to 160 characters, every blank removed, the rest
// expanded against the current directory and looked up as a directory.
// An empty base path is never a directory here: it would name the root in
// the AreaId while the test looked at the current directory, so a base that
// was never configured is reported missing instead of being made at the root.
bool BaseDirectoryExists(const std::string& base_path);

}  // namespace app
