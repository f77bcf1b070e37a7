// The base path of a Squish base: the full path of what the user named,
// with a ".SQD", ".SQI" or ".SQL" ending of the last component cut off and
// that component upper-cased as DOS names are (other dots stay:
// "ru.linux.chainik" is RU.LINUX.CHAINIK); directories keep their spelling.
#pragma once

#include <string>

namespace msgbase {

// False (base empty) when the path names no file, cannot be expanded, or
// would make file names longer than 255 characters.
bool SquishBasePath(const std::string& path, std::string& base);

}  // namespace msgbase
