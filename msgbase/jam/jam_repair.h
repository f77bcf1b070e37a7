// The repairs of a JAM base that run under its lock on files it has open:
// the torn tail a save stopped by a crash or a power cut leaves at the end
// of the index, and the active count. The one place these are done: rvqmsg
// fix runs them on demand (jam_fix.cpp), and a save can run the same step
// before it appends.
#pragma once

#include <cstdint>

#include "msgbase/base_repair.h"
#include "msgbase/jam/jam_records.h"
#include "support/binary_file.h"

// The three files of an open base, open with a record size of 1 (the
// repairs count bytes).
struct JamBaseFiles {
  BinaryFile& header;
  BinaryFile& text;
  BinaryFile& index;
};

// Whether an index entry leads to a whole message: not empty, its header
// offset past the base header, a header signature there, its fixed part and
// subfields inside the header file and its text inside the text file. The
// fixed part is decoded into header when there is one. 0, or the code of a
// read that failed (whole then says nothing).
uint16_t JamEntryLeadsToMessage(JamBaseFiles files, const JamIndexEntry& entry,
                                JamMsgHeader& header, bool& whole);

// Under the base lock. Takes off the torn tail of the index: a part of an
// entry at its end, then, from the last entry back, every entry that is not
// empty and leads to no whole message (an entry of zeros has the header
// offset 0; a header cut short, or not one, or its text cut short). An
// empty (deleted) entry or a whole message ends the tail. When anything was
// taken off, base_header.active_msgs is counted again (CountJamActive), as
// the stopped save may have left it ahead; the base header is changed in
// memory only, and the caller writes it (a save at its unlock, fix at
// once). Each change is told in report; with report.dry_run nothing is
// written. entries receives the index's entries afterwards. 0, or the code
// of a read or of the cut that failed (nothing cut then).
uint16_t RepairJamTornTail(JamBaseFiles files, JamBaseHeader& base_header, uint32_t& entries,
                           RepairReport& report);

// The active messages of the first entries of the index: those that lead
// to a whole message not marked deleted. 0 or the code of a failed read.
uint16_t CountJamActive(JamBaseFiles files, uint32_t entries, uint32_t& active);
