// rvqmsg fix on a *.MSG directory: see fido_fix.h.
#include "msgbase/fido/fido_fix.h"

#include <map>
#include <utility>
#include <vector>

#include "msgbase/base_formats.h"
#include "msgbase/fido/fido_check.h"
#include "msgbase/fido/fido_names.h"
#include "msgbase/fido/msg_header.h"
#include "msgbase/fido/msg_number_set.h"
#include "msgbase/reply_threads.h"
#include "platform/dos_file.h"
#include "support/file_access.h"
#include "support/little_endian.h"
#include "support/text.h"
#include "support/timestamp.h"

namespace msgbase {

// Two separate repairs of a *.MSG directory, each answering a RepairReport of the changes made or,
// in a dry run, of those that would be made. FixFidoBase takes over the structure check's problems
// as refusals, sorts compose files by age into orphans and notes, and deletes the orphans only
// when nothing was refused. LinkFidoBase reads the header and leading text of each numbered file,
// has BuildReplyThreads work out the links over the whole set, then writes the words that differ
// from those read. Either one stops at the first failed delete, read or write with its code in the
// report; earlier changes stay.
RepairReport FixFidoBase(const std::string& base_path, const RepairOptions& options) {
  RepairReport report;
  report.dry_run = options.dry_run;
  const BaseCheckReport check = CheckFidoBase(base_path);
  for (const std::string& problem : check.problems) report.Refuse(problem);
  report.messages = check.messages;
  const std::string base = FidoBaseDirectory(base_path);
  const int64_t now = support::PackedToUnix(support::CurrentPackedTime());
  std::vector<dos::FindEntry> orphans;
  dos::FindState state;
  dos::FindEntry entry;
  for (uint16_t code = dos::FindFirst(base + "*.*", 0, state, entry); code == 0;
       code = dos::FindNext(state, entry)) {
    if (!IsFidoComposeName(entry.name)) continue;
    const int64_t age = now - support::PackedToUnix(entry.packed_time);
    // The limit itself counts as old: with 3600, an age of 3600 is an orphan and 3599 only a note.
    // A file time ahead of the clock gives a negative age, which is below any positive limit.
    if (age >= options.orphan_age_seconds) {
      orphans.push_back(entry);
    } else {
      report.Note(entry.name + ", a message being composed " + std::to_string(age) +
                  " seconds ago; its writer may still be at work");
    }
  }
  // Nothing is deleted before this point, so a refused base keeps its orphans while the report
  // still carries the message count and the notes.
  if (!report.refusals.empty()) return report;
  for (const dos::FindEntry& orphan : orphans) {
    if (!options.dry_run) {
      const uint16_t code = dos::DeleteFile(base + orphan.name);
      if (code != 0) {
        report.code = code;
        return report;
      }
    }
    // Recorded after the delete, so a file that would not go is not listed as removed.
    report.Change(orphan.name + " (" + std::to_string(orphan.size) +
                  " bytes) is removed: a message left while it was composed by a writer that "
                  "is gone");
  }
  return report;
}

namespace {

// Text bytes read per message for its kludges, which come first.
constexpr uint16_t kKludgeReadLimit = 8192;

}  // namespace

RepairReport LinkFidoBase(const std::string& base_path, const RepairOptions& options) {
  RepairReport report;
  report.dry_run = options.dry_run;
  const std::string base = FidoBaseDirectory(base_path);
  // The messages in number order, as the directory scan counts them.
  std::map<int32_t, std::string> files;
  dos::FindState state;
  dos::FindEntry entry;
  for (uint16_t code = dos::FindFirst(base + "*" + kMsgFileExt, 0, state, entry); code == 0;
       code = dos::FindNext(state, entry)) {
    int32_t n = 0;
    if (support::TryTextToLong(entry.name.substr(0, entry.name.find('.')), n) &&
        n >= MsgNumberSet::kFirstNumber && n <= MsgNumberSet::kLastNumber &&
        entry.size >= msg::kHeaderSize) {
      // emplace keeps the first entry for a number, so a second name giving the same number is
      // left out.
      files.emplace(n, entry.name);
    }
  }
  std::vector<ThreadMessage> messages;
  std::vector<std::pair<uint16_t, uint16_t>> words;  // reply-to, first reply as read
  // Index i means the same message in messages, words, names and later links; the write loop
  // depends on it.
  std::vector<std::string> names;
  std::vector<uint8_t> bytes(msg::kHeaderSize + kKludgeReadLimit);
  uint32_t done = 0;
  for (const auto& [n, name] : files) {
    // With 2500 files this reports 0, 1024 and 2048; the call after the loop adds 2500 of 2500.
    if (options.progress && done % 1024 == 0) {
      options.progress(done, static_cast<uint32_t>(files.size()));
    }
    ++done;
    // Without this, a short message would leave the previous one's text in the tail, and kludges
    // found there would be taken for its own.
    std::fill(bytes.begin(), bytes.end(), 0);
    const uint16_t code =
        support::ReadFileAt(base + name, bytes.data(), static_cast<uint16_t>(bytes.size()), 0);
    if (code != 0) {
      report.code = code;
      return report;
    }
    ThreadMessage message;
    message.number = n;
    const std::string text(reinterpret_cast<const char*>(bytes.data()) + msg::kHeaderSize,
                           kKludgeReadLimit);
    bool has_msgid = false;
    message.msgid = KludgeValue(text, "MSGID: ", has_msgid);
    message.reply = KludgeValue(text, "REPLY: ", message.has_reply);
    message.subject = support::FixedToText(bytes.data() + msg::kSubjectOffset, msg::kSubjectChars);
    messages.push_back(std::move(message));
    words.emplace_back(support::DecodeFixed16(bytes.data() + msg::kReplyToOffset),
                       support::DecodeFixed16(bytes.data() + msg::kFirstReplyOffset));
    names.push_back(name);
  }
  if (options.progress) {
    options.progress(static_cast<uint32_t>(files.size()), static_cast<uint32_t>(files.size()));
  }
  report.messages = static_cast<int32_t>(messages.size());
  const std::vector<ThreadLinks> links = BuildReplyThreads(messages, 1);
  // A number outside 1 to 65535 becomes 0; a plain cast would turn 70000 into 4464, the number of
  // another message.
  auto word = [](int32_t number) {
    return static_cast<uint16_t>(number > 0 && number <= UINT16_MAX ? number : 0);
  };
  for (size_t i = 0; i < links.size(); ++i) {
    const std::pair<uint16_t, uint16_t> wanted(word(links[i].reply_to), word(links[i].first_reply));
    if (wanted == words[i]) continue;
    report.Change("message " + std::to_string(messages[i].number) + ": replies to " +
                  std::to_string(wanted.first) + ", first reply " + std::to_string(wanted.second));
    if (options.dry_run) continue;
    uint8_t two[2];
    support::EncodeFixed16(two, wanted.first);
    uint16_t code = support::WriteFileAt(base + names[i], two, 2, msg::kReplyToOffset);
    support::EncodeFixed16(two, wanted.second);
    if (code == 0) code = support::WriteFileAt(base + names[i], two, 2, msg::kFirstReplyOffset);
    if (code != 0) {
      report.code = code;
      return report;
    }
  }
  return report;
}

}  // namespace msgbase
