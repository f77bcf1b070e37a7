// The torn tail of a Squish save: a save writes its frame, then the link to
// it from the last frame, then the index, and last the base header; one
// stopped before the base header leaves the last frame the header counts
// linking on to a frame that no header counts (and may leave an index entry
// after num_msg). The one place that repair is done: rvqmsg fix runs it on
// demand (squish_fix.cpp), and a save can run the same step under its lock
// before it appends.
#pragma once

#include <cstdint>

#include "msgbase/base_repair.h"
#include "msgbase/squish/squish_records.h"
#include "support/binary_file.h"

// Under the base lock, on the data file open for writing (record size 1).
// last_indexed is the frame of index entry num_msg (counted from 1), 0
// when there is none. When the header's last_frame is that frame and its
// next_frame is not 0, the link is cut (next_frame set to 0): the frame it
// led to belongs to no chain, as before the save began. Index entries
// after num_msg are the caller's to cut (a save writes its index cut to
// num_msg anyway). cut tells whether the tail was there; the change is told
// in report, and with report.dry_run nothing is written. 0 or the code of
// a read or write that failed.
uint16_t RepairSquishTornTail(BinaryFile& data, const SquishBaseHeader& header,
                              int32_t last_indexed, bool& cut, RepairReport& report);
