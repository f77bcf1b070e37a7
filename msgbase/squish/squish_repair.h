// Repairing the torn tail a power cut (or a program stopped half way) can
// leave in a Squish base: what a save cut short wrote of its frame, its link,
// its index entry and its base header, in any subset. Readers already skip
// it (they see the messages both header and index count, less the entries
// at the end that lead to no whole message frame); the repair makes the
// files say the same: num_msg and the chain ends as the whole entries have
// them, index entries beyond them cut off, the last frame's forward link
// ended, end_frame no further than the data file. The torn bytes stay in
// the data file as space no chain uses (rvqmsg check notes it). A whole
// message, anybody's, is never removed or rewritten; what cannot be read is
// never taken for torn (the read's code is the answer, nothing is changed).
// A save does the same under its own lock before it writes.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/squish/squish_message_base.h"

namespace msgbase {

// Opens the base at base_path (as SetBasePath takes it), repairs its tail
// under the base lock, writes back and closes. repaired: something was
// changed. 0; 5 the lock was not had within its retries (nothing changed);
// the open's code (100 no index file, 1001 ...); 1002 a base too damaged to
// repair this way (its header's counters below zero or end_frame inside
// the base header); otherwise the code of the failed file step.
uint16_t RepairSquishTornTail(const std::string& base_path, bool& repaired);

// What RepairSquishTornTail would change, judged without the lock and with
// nothing written (rvqmsg fix plans with it, and says it with --dry-run).
// The open's code, or the code of a failed read.
uint16_t JudgeSquishTornTail(const std::string& base_path, SquishTailRepair& would);

}  // namespace msgbase
