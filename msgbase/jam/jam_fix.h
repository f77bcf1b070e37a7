// rvqmsg fix and rvqmsg link on a JAM base (through the format table).
//
// Fix: first the torn tail of the index and the active count, by the repair
// every save runs (JamMessageBase::RepairBase with JamRecount::kAlways);
// then, under the base lock, recipient CRCs of index entries that differ from the recipient's,
// entries that lead to no header or to another message's, set again from a walk of the header file
// (the header that holds the number; an entry no header holds is cleared, as its message can never
// be read), then the active count, with the modification counter stepped once. Writes in that
// order, each in place: a stop between two leaves every message whole, and fix run again finishes.
// Damage to a message's own header or text, and a header file that cannot be walked where an entry
// must be set from it, are refused, and then nothing is written.
//
// Link: the reply fields of every header (reply_to, reply_first,
// reply_next) set from the threads (reply_threads.h), each header whose
// links change rewritten in place in its fixed part only.
#pragma once

#include <string>

#include "msgbase/base_repair.h"

namespace msgbase {

RepairReport FixJamBase(const std::string& base_path, const RepairOptions& options);
RepairReport LinkJamBase(const std::string& base_path, const RepairOptions& options);

}  // namespace msgbase
