#include "msgbase/jam/jam_repair.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Index entries read at a time.
constexpr uint32_t kEntryBlock = 4096;

std::string Num(uint64_t value) { return std::to_string(value); }

uint16_t ReadEntry(BinaryFile& index, uint32_t i, JamIndexEntry& entry) {
  uint8_t raw[kJamIndexEntrySize];
  uint16_t got = 0;
  const uint16_t code = ReadRecordsAt(index, i * kJamIndexEntrySize, raw, kJamIndexEntrySize, got);
  if (code != 0) return code;
  if (got < kJamIndexEntrySize) return dos::kReadFault;
  DecodeJamIndexEntry(raw, entry);
  return 0;
}

}  // namespace

uint16_t JamEntryLeadsToMessage(JamBaseFiles files, const JamIndexEntry& entry,
                                JamMsgHeader& header, bool& whole) {
  whole = false;
  if (entry.IsEmpty() || entry.header_offset < kJamBaseHeaderSize) return 0;
  uint32_t header_bytes = 0;
  uint32_t text_bytes = 0;
  uint16_t code = FileBytes(files.header, header_bytes);
  if (code == 0) code = FileBytes(files.text, text_bytes);
  if (code != 0) return code;
  if (uint64_t{entry.header_offset} + kJamMsgHeaderSize > header_bytes) return 0;
  uint8_t fixed[kJamMsgHeaderSize];
  uint16_t got = 0;
  code = ReadRecordsAt(files.header, entry.header_offset, fixed, kJamMsgHeaderSize, got);
  if (code != 0) return code;
  if (got < kJamMsgHeaderSize || !HasJamSignature(fixed)) return 0;
  DecodeJamMsgHeader(fixed, header);
  whole = uint64_t{entry.header_offset} + kJamMsgHeaderSize + header.subfield_len <= header_bytes &&
          uint64_t{header.text_offset} + header.text_len <= text_bytes;
  return 0;
}

uint16_t RepairJamTornTail(JamBaseFiles files, JamBaseHeader& base_header, uint32_t& entries,
                           RepairReport& report) {
  uint32_t index_bytes = 0;
  uint16_t code = FileBytes(files.index, index_bytes);
  entries = index_bytes / kJamIndexEntrySize;
  if (code != 0) return code;
  const uint32_t partial = index_bytes % kJamIndexEntrySize;
  uint32_t kept = entries;
  JamMsgHeader header;
  while (kept > 0) {
    JamIndexEntry entry;
    code = ReadEntry(files.index, kept - 1, entry);
    if (code != 0) return code;
    if (entry.IsEmpty()) break;  // a deleted message stays
    bool whole = false;
    code = JamEntryLeadsToMessage(files, entry, header, whole);
    if (code != 0) return code;  // what cannot be read now is never taken for torn
    if (whole) break;
    --kept;
  }
  if (kept == entries && partial == 0) return 0;
  const uint64_t first = uint64_t{base_header.base_msg_num} + kept;
  std::string text = "the torn tail of the index is taken off: ";
  if (kept < entries) {
    text += entries - kept == 1 ? "the entry of message " + Num(first)
                                : "the entries of messages " + Num(first) + " to " +
                                      Num(first + (entries - kept) - 1);
    text += ", which lead to no whole message";
    if (partial != 0) text += ", and ";
  }
  if (partial != 0) text += Num(partial) + " bytes of an entry after them";
  report.Change(text);
  if (!report.dry_run) {
    code = TruncateBytes(files.index, kept * kJamIndexEntrySize);
    if (code != 0) return code;
  }
  entries = kept;
  uint32_t active = 0;
  code = CountJamActive(files, entries, active);
  if (code != 0) return code;
  if (active != base_header.active_msgs) {
    report.Change("the active count " + Num(base_header.active_msgs) + " becomes " + Num(active));
    base_header.active_msgs = active;
  }
  return 0;
}

uint16_t CountJamActive(JamBaseFiles files, uint32_t entries, uint32_t& active) {
  active = 0;
  std::vector<uint8_t> block(size_t{kEntryBlock} * kJamIndexEntrySize);
  JamMsgHeader header;
  for (uint32_t first = 0; first < entries; first += kEntryBlock) {
    const uint32_t count = std::min(kEntryBlock, entries - first);
    uint16_t got = 0;
    uint16_t code = ReadRecordsAt(files.index, first * kJamIndexEntrySize, block.data(),
                                  static_cast<uint16_t>(count * kJamIndexEntrySize), got);
    if (code != 0) return code;
    if (got < count * kJamIndexEntrySize) return dos::kReadFault;
    for (uint32_t i = 0; i < count; ++i) {
      JamIndexEntry entry;
      DecodeJamIndexEntry(block.data() + size_t{i} * kJamIndexEntrySize, entry);
      bool whole = false;
      code = JamEntryLeadsToMessage(files, entry, header, whole);
      if (code != 0) return code;
      if (whole && (header.attribute & kJamAttrDeleted) == 0) ++active;
    }
  }
  return 0;
}
