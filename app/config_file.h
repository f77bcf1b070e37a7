// RVQUIL.DAT on disk: a file of 301-byte records of which only record 0 is
// read or written; bytes behind it are ignored. Opened with sharing allowed:
// for reading only by a posting run, which never writes it, and for reading
// and writing by setup. Failures other than a failed open stop the program
// (RunStop::IoFailure naming the file and the code).
#pragma once

#include <cstdint>
#include <string>

#include "app/post_config.h"
#include "app/run_stop.h"
#include "platform/dos_file.h"

namespace app {

enum class ConfigAccess { kRead, kReadWrite };

// Opens the existing file; 0 or the DOS code.
uint16_t OpenConfigFile(const std::string& name, ConfigAccess access, dos::Handle& handle);
// Reads record 0 from the open file and closes it. A file shorter than 301
// bytes is a read failure (code 100): such a file has to be removed before
// setup can make a new one. Blanks at the end of the base file names are
// dropped.
RunStop ReadConfigAndClose(dos::Handle handle, const std::string& name, PostConfig& config);
// Writes config as record 0 of a new file beside it (RVQUIL.NEW), makes
// that durable, renames it over the file and makes the rename durable: after
// a cut the file holds the old record or the new one. A save that fails
// before the rename (a full disk) leaves the file as it was and says so.
RunStop WriteConfigFile(const std::string& name, const PostConfig& config);

}  // namespace app
