// Mending what a power cut leaves of a JAM save, under the base lock. A
// save writes text, header, base header and index entry in that order; a
// cut keeps any part of them. What can be left, and what mends it:
// - index entries at the end that lead to no whole message (zeros, an
//   offset into the base header, a header or text not in the files): taken
//   off, and the count counted again;
// - a count one ahead, the index entry lost: the header stands past the
//   last indexed one, the trace by which the count is counted again.
// A durable save (jam_save.cpp) leaves nothing else; a save that does not
// sync may also leave a count behind, which only kAlways finds.
#include "msgbase/jam/jam_message_base.h"
#include "support/binary_file.h"

namespace msgbase {

uint16_t JamMessageBase::RepairBase(JamRecount recount, JamRepairs& done) {
  done = JamRepairs{};
  done.side_files_made = side_files_made_;
  if (!LockBase()) {
    status_ = kJamLockFailed;
    return status_;
  }
  status_ = MendTornTail(recount, done, done.entries);
  // Writes the counters as far as the repair went; a failure of its own
  // becomes the status when the repair's did not.
  UnlockBase();
  return status_;
}

uint16_t JamMessageBase::JudgeRepair(JamRecount recount, JamRepairs& would) {
  would = JamRepairs{};
  would.side_files_made = side_files_made_;
  return MendTornTail(recount, would, would.entries, false);
}

uint16_t JamMessageBase::MendTornTail(JamRecount recount, JamRepairs& done, uint32_t& entries,
                                      bool mend) {
  uint32_t index_bytes = 0;
  uint16_t code = support::FileBytes(index_file_, index_bytes);
  entries = index_bytes / kJamIndexEntrySize;
  if (code != 0) return code;
  // A part of an entry is no entry.
  if (index_bytes % kJamIndexEntrySize != 0) ++done.torn_entries;
  // From the end: torn entries go; then, over deleted ones, the last
  // message, whose header should be the last thing in the header file.
  uint64_t headers_end = kJamBaseHeaderSize;
  JamMsgHeader header;
  for (uint32_t at = entries; at > 0; --at) {
    JamIndexEntry entry;
    code = FetchIndexEntry(BaseNumber() + at - 1, entry);
    if (code != 0) return code;
    if (entry.IsEmpty()) continue;  // a deleted message stays
    bool whole = false;
    code = LeadsToHeader(entry, header, whole);
    if (code != 0) return code;  // what cannot be read is never taken for torn
    if (whole) {
      headers_end = uint64_t{entry.header_offset} + kJamMsgHeaderSize + header.subfield_len;
      break;
    }
    if (at == entries) {  // only the tail is torn; damage further in is stood on
      --entries;
      ++done.torn_entries;
    }
  }
  if (done.torn_entries != 0 && mend) {
    code = support::TruncateBytes(index_file_, entries * kJamIndexEntrySize);
    DropIndexWindow();
    if (code != 0) return code;
  }
  bool traced = done.torn_entries != 0;
  if (!traced && recount == JamRecount::kWhenTraced) {
    uint32_t header_bytes = 0;
    code = support::FileBytes(header_file_, header_bytes);
    if (code != 0) return code;
    // Headers past the last message's: a save cut after its header (or
    // headers deleted at the end, or moved there by another tool: counting
    // again costs a walk, and the next save's header ends the trace).
    traced = header_bytes > headers_end;
  }
  if (!traced && recount == JamRecount::kWhenTraced) return 0;
  done.recounted = true;
  done.count_before = base_header_.active_msgs;
  code = CountActive(entries, done.count_after);
  if (code == 0 && mend) base_header_.active_msgs = done.count_after;
  return code;
}

uint16_t JamMessageBase::CountActive(uint32_t entries, uint32_t& active) {
  uint32_t counted = 0;
  JamMsgHeader header;
  for (uint32_t i = 0; i < entries; ++i) {
    JamIndexEntry entry;
    uint16_t code = FetchIndexEntry(BaseNumber() + i, entry);
    if (code != 0) return code;
    bool whole = false;
    code = LeadsToHeader(entry, header, whole);
    if (code != 0) return code;
    if (whole && (header.attribute & kJamAttrDeleted) == 0) ++counted;
  }
  active = counted;
  return 0;
}

}  // namespace msgbase
