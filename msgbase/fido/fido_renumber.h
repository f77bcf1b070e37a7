// Purge and renumber of a *.MSG base, where no lock keeps other writers
// out. Each runs from a journal, UPKEEP.RVQ in the base directory, written
// whole and durable before the first change: the messages to delete, or
// the renames with each message's reply links and the last-read words as
// they were. Applying a journal is a roll forward that gives the same
// result however often it is repeated, so a purge or renumber cut off at
// any moment is finished by the next program that opens the base
// (FinishFidoUpkeep); the journal goes last.
//
// Racing saves. A save takes one more than the highest number it saw, and
// its rename never replaces a file. A purge never removes the highest
// message, so a save never lands on a number the purge deletes. A renumber
// moves each message down to its place 1..n in ascending order with a
// rename that never replaces either: a save that took a number meanwhile
// keeps it, and the renumber stops before it; links and last-read numbers
// then follow the renames actually made.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/base_upkeep.h"

namespace msgbase {

UpkeepReport UpkeepFidoBase(const std::string& base_path, const UpkeepRequest& request);
// Finishes a purge or renumber that a journal says was begun; 0 when none
// was or it is finished now. base_dir ends in a separator.
uint16_t FinishFidoUpkeep(const std::string& base_dir);

}  // namespace msgbase
