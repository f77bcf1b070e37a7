// rvqmsg fix and rvqmsg link on a *.MSG directory (through the format
// table). There is no base lock: other writers never change a message file
// once it has its number, and fix and link only touch what no writer is
// using.
//
// Fix removes compose files of writers that are gone: a compose file is
// made under 8 random digits, written while its message is composed and
// renamed to its number at once when it is saved, so one that has not
// changed for RepairOptions::orphan_age_seconds (an hour) has no writer
// left; a younger one is left, told as such. The names carry no process
// number and take no lock, so its age is all there is to go by. Problems
// of the numbering (check) need a choice between files and are refused.
//
// Link: the reply-to and first-reply words of every message set from the
// threads (reply_threads.h); a number above 65535 does not fit a word and
// is left out. Each file whose words change gets them written in place.
#pragma once

#include <string>

#include "msgbase/base_repair.h"

namespace msgbase {

RepairReport FixFidoBase(const std::string& base_path, const RepairOptions& options);
RepairReport LinkFidoBase(const std::string& base_path, const RepairOptions& options);

}  // namespace msgbase
