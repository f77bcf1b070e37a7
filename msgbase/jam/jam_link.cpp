// rvqmsg link on a JAM base: see jam_fix.h.
#include <algorithm>
#include <vector>

#include "msgbase/jam/jam_fix.h"
#include "msgbase/jam/jam_upkeep_files.h"
#include "msgbase/reply_threads.h"
#include "support/little_endian.h"

namespace msgbase {

namespace {

// Subfield bytes read per header: MSGID, REPLY and the subject come first.
constexpr uint32_t kSubfieldReadLimit = 64 * 1024;
// Index entries between two progress calls.
constexpr uint32_t kProgressStep = 1024;
// Byte offset within the fixed message header, where the three links lie side by side as 32-bit
// words.
constexpr uint32_t kReplyFieldsOffset = 24;  // reply_to, reply_first, reply_next

// Kept in step with the message list: element i tells where message i's header lies and which
// links it held.
struct Linked {
  uint32_t header_offset = 0;
  uint32_t links[3] = {};  // as read
};

// Fills in what threading needs from the subfields after the fixed header. The first non-empty
// MSGID and subject win, but the first REPLY counts even when empty, which is why it has a flag of
// its own.
uint16_t ReadThreadFields(support::BinaryFile& file, uint32_t offset, const JamMsgHeader& header,
                          ThreadMessage& message) {
  const uint32_t size = std::min(header.subfield_len, kSubfieldReadLimit);
  std::vector<uint8_t> area(size);
  uint16_t got = 0;
  const uint16_t code = support::ReadRecordsAt(file, offset + kJamMsgHeaderSize, area.data(),
                                               static_cast<uint16_t>(size), got);
  if (code != 0) return code;
  // Walks the bytes really read, not the length the header claims, so a file that ends early is
  // not parsed into the zero filling.
  JamSubfieldWalk walk(area.data(), got, got);
  JamSubfield head;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  while (walk.Next(head, data, length)) {
    const std::string text(reinterpret_cast<const char*>(data), length);
    if (head.id == kJamSfMsgId && message.msgid.empty()) message.msgid = text;
    if (head.id == kJamSfReplyId && !message.has_reply) {
      message.reply = text;
      message.has_reply = true;
    }
    if (head.id == kJamSfSubject && message.subject.empty()) message.subject = text;
  }
  return 0;
}

}  // namespace

// Works in two passes: it first gathers the live messages with their stored links, then has the
// threads built and writes only the headers whose links differ. Texts and index are not written.
RepairReport LinkJamBase(const std::string& base_path, const RepairOptions& options) {
  RepairReport report;
  report.dry_run = options.dry_run;
  JamUpkeepFiles base;
  if (!base.Open(base_path, report)) return report;
  JamBaseFiles files = base.files();
  uint32_t index_bytes = 0;
  uint16_t code = support::FileBytes(files.index, index_bytes);
  // The division drops an incomplete entry at the end of the index.
  const uint32_t entries = index_bytes / kJamIndexEntrySize;
  std::vector<ThreadMessage> messages;
  std::vector<Linked> linked;
  for (uint32_t i = 0; code == 0 && i < entries; ++i) {
    if (options.progress && i % kProgressStep == 0) options.progress(i, entries);
    uint8_t raw[kJamIndexEntrySize];
    uint16_t got = 0;
    code =
        support::ReadRecordsAt(files.index, i * kJamIndexEntrySize, raw, kJamIndexEntrySize, got);
    if (code != 0) break;
    JamIndexEntry entry;
    DecodeJamIndexEntry(raw, entry);
    JamMsgHeader header;
    bool whole = false;
    code = JamEntryLeadsToMessage(files, entry, header, whole);
    // Deleted messages and entries without a whole message stay out of the list. On an error the
    // loop condition ends the pass.
    if (code != 0 || !whole || (header.attribute & kJamAttrDeleted) != 0) continue;
    ThreadMessage message;
    // Links are message numbers, so the number comes from the header and not from the entry's
    // place in the index.
    message.number = static_cast<int32_t>(header.msg_num);
    code = ReadThreadFields(files.header, entry.header_offset, header, message);
    messages.push_back(std::move(message));
    linked.push_back(
        {entry.header_offset, {header.reply_to, header.reply_first, header.reply_next}});
  }
  if (options.progress) options.progress(entries, entries);
  report.messages = static_cast<int32_t>(messages.size());
  const std::vector<ThreadLinks> links = BuildReplyThreads(messages, 1);
  // After a read error the list covers only part of the base, and links built from it would be
  // wrong, so nothing is written then.
  for (size_t i = 0; code == 0 && i < links.size(); ++i) {
    const uint32_t wanted[3] = {static_cast<uint32_t>(links[i].reply_to),
                                static_cast<uint32_t>(links[i].first_reply),
                                static_cast<uint32_t>(links[i].next_reply)};
    if (std::equal(wanted, wanted + 3, linked[i].links)) continue;
    report.Change("message " + std::to_string(messages[i].number) + ": replies to " +
                  std::to_string(wanted[0]) + ", first reply " + std::to_string(wanted[1]) +
                  ", next reply " + std::to_string(wanted[2]));
    // The change is already in the report, so a dry run lists the same changes without touching
    // the file.
    if (options.dry_run) continue;
    uint8_t bytes[12];
    for (size_t k = 0; k < 3; ++k) support::EncodeFixed32(bytes + 4 * k, wanted[k]);
    // One write covers all three links. For a header at 1024 it fills bytes 1048 to 1059 and
    // leaves the rest of the header alone.
    code = support::WriteRecordsAt(files.header, linked[i].header_offset + kReplyFieldsOffset,
                                   bytes, sizeof bytes);
  }
  report.code = code;
  // The files are closed after a failure too, but an earlier error code is kept over the one from
  // closing.
  if (const uint16_t closed = base.Close(); closed != 0 && report.code == 0) report.code = closed;
  return report;
}

}  // namespace msgbase
