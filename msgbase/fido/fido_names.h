// The names of a *.MSG base: its directory as a base path names it, and
// the names of its compose files.
#pragma once

#include <string>

namespace msgbase {

// The directory: the first 110 characters of the base path, a backslash
// appended.
std::string FidoBaseDirectory(const std::string& base_path);
// A compose file is named with 8 random digits and no extension.
bool IsFidoComposeName(const std::string& name);

}  // namespace msgbase
