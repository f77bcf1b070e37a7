// rvqmsg fix and rvqmsg link on a Squish base (through the format table).
//
// Fix: first the torn tail a save cut short leaves, by the repair every
// save runs (RepairSquishTornTail, squish_repair.h); then, under the base
// lock on byte 0 of the .SQD, the message chain's links set again from whichever walk over it is
// whole (forward or backward, and agreeing with the index), the index set from the chain, or cut to
// num_msg when longer (left so by another program's delete), the free chain linked again from the
// free frames that lie on neither chain's way, then high_msg, uid and end_frame. Messages whose
// frames do not hold a whole message, numbers out of order, and chains
// neither walk gets through are refused, and then nothing is written.
// Writes the frame links first, then the index in place, then the base
// header, then the index cut, as a save does: a stop between two leaves
// every message the header counts whole, and fix run again finishes.
//
// Link: replyto and replies[] of every message set from the threads
// (reply_threads.h; replies holds the first nine replies), written in place
// in the message header of each frame whose links change.
#pragma once

#include <string>

#include "msgbase/base_repair.h"

namespace msgbase {

RepairReport FixSquishBase(const std::string& base_path, const RepairOptions& options);
RepairReport LinkSquishBase(const std::string& base_path, const RepairOptions& options);

}  // namespace msgbase
