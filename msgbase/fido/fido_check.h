// Structure check of a *.MSG base directory: the numbering the directory
// scan builds (names it counts but readers cannot open under that number,
// numbers held by more than one file, numbers the number set cannot hold,
// no number left for a new message), message files shorter than their
// header, and directories where a message would be stored. Compose files
// left behind by a program stopped while composing are warnings. Reads only.
#pragma once

#include <string>

#include "msgbase/base_check.h"

namespace msgbase {

// base_path names the directory as SetBasePath takes it.
BaseCheckReport CheckFidoBase(const std::string& base_path);

}  // namespace msgbase
