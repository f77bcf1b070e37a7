// Structure check of a JAM base on disk: the base header's signature and
// its active count against the index; for every live index entry, the
// header it points at (inside the header file, with its signature, its own
// number and its subfields inside the file), the recipient CRC of the entry
// against the recipient subfield, and the text range inside the text file.
// Reads only and takes no lock: run it while no node writes. Damaged files
// give problems, never a crash or a read outside a buffer.
#pragma once

#include <string>

#include "msgbase/base_check.h"

namespace msgbase {

// base_path names the base as SetBasePath takes it: directory and base
// name, without extension.
BaseCheckReport CheckJamBase(const std::string& base_path);

}  // namespace msgbase
