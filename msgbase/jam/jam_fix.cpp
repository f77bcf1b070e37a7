// rvqmsg fix on a JAM base: see jam_fix.h.
#include "msgbase/jam/jam_fix.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_upkeep_files.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"
#include "support/crc32.h"

using support::ReadRecordsAt;

namespace msgbase {

namespace {

// Subfield bytes looked at per header, as the check looks at them.
constexpr uint32_t kSubfieldReadLimit = 1024 * 1024;
// Entries between two progress calls: 2500 entries give calls at 0, 1024 and 2048, then a closing
// one at 2500.
constexpr uint32_t kProgressStep = 1024;

std::string Num(uint64_t value) { return std::to_string(value); }

// The recipient of a whole header; false (with the reason) when its
// subfields are damaged, which only its writer could mend.
bool ReadRecipient(support::BinaryFile& header_file, uint32_t offset, const JamMsgHeader& header,
                   std::string& recipient, std::string& damage, uint16_t& code) {
  // A subfield_len of 0 means no read at all, and code then keeps the value it came with. Callers
  // therefore pass it in as 0, because a false answer with code 0 means damage and with another
  // code a failed read.
  const uint32_t size = std::min(header.subfield_len, kSubfieldReadLimit);
  std::vector<uint8_t> area(size);
  uint32_t done = 0;
  while (done < size) {
    // ReadRecordsAt takes a 16-bit count, so a long area arrives in pieces: 100000 bytes are read
    // as 65535 and then 34465.
    const auto piece = static_cast<uint16_t>(std::min<uint32_t>(size - done, 0xFFFF));
    uint16_t got = 0;
    code = ReadRecordsAt(header_file, offset + kJamMsgHeaderSize + done, area.data() + done, piece,
                         got);
    if (code != 0) return false;
    // The file step does not count a short read at the end of the file as a failure. Here it must
    // be one, or the zeros left in area would be taken for subfields.
    if (got < piece) {
      code = dos::kReadFault;
      return false;
    }
    done += piece;
  }
  JamSubfieldWalk walk(area.data(), size, size);
  JamSubfield head;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  recipient.clear();
  while (walk.Next(head, data, length)) {
    // Blamed on the header only when its whole area was read; with a longer area the cut may come
    // from the read limit.
    if (length < head.length && size == header.subfield_len) {
      damage = "subfield " + Num(head.id) + " runs past the end of its header";
      return false;
    }
    if (head.id == kJamSfRecipientName) {
      recipient.assign(reinterpret_cast<const char*>(data), length);
    }
  }
  return true;
}

// Plans in two passes and writes afterwards. PlanEntries settles the entries that lead to their
// own message and puts the others in unplaced_; PlaceFromHeaders then looks for those in the
// header file. Both add to rewrites_ and active_, which start empty with the object, so each run
// needs a new JamFixer. Report and options are held by reference and must outlive it.
class JamFixer {
 public:
  JamFixer(JamUpkeepFiles& base, RepairReport& report, const RepairOptions& options)
      : base_(base), files_(base.files()), report_(report), options_(options) {}

  // Plans (report.dry_run) or makes every change to the first entries of
  // the index (those the torn-tail repair keeps); the code of a failed read
  // or write.
  uint16_t Run(uint32_t entries) {
    JamBaseHeader& h = base_.base_header();
    const uint32_t active_before = h.active_msgs;
    uint16_t code = PlanEntries(entries);
    if (code == 0 && !unplaced_.empty()) code = PlaceFromHeaders();
    // Nothing has been written up to here, so one refusal anywhere leaves all entries and the base
    // header as they were.
    if (code != 0 || !report_.refusals.empty()) return code;
    for (const auto& [i, entry] : rewrites_) {
      if (report_.dry_run) continue;
      uint8_t raw[kJamIndexEntrySize];
      EncodeJamIndexEntry(entry, raw);
      code = support::WriteRecordsAt(files_.index, i * kJamIndexEntrySize, raw, kJamIndexEntrySize);
      if (code != 0) return code;
    }
    // The count is rebuilt from the messages seen, not adjusted, so a wrong starting value does
    // not matter.
    if (active_ != h.active_msgs) {
      report_.Change("the active count " + Num(h.active_msgs) + " becomes " + Num(active_));
      h.active_msgs = active_;
    }
    report_.messages = static_cast<int32_t>(std::min<uint32_t>(active_, INT32_MAX));
    // With no entry and no count to change, the modification counter stays put, and a second run
    // on a mended base writes nothing.
    if (rewrites_.empty() && h.active_msgs == active_before) return 0;
    ++h.mod_counter;
    if (report_.dry_run) return 0;
    // The entries reach the disk before the count that counts them.
    if (!rewrites_.empty()) code = dos::SyncChanges();
    if (code == 0) code = base_.WriteBaseHeader();
    if (code == 0) code = dos::SyncChanges();
    return code;
  }

 private:
  // The number an entry must stand for by its place: with base number 1, place 4 is message 5.
  uint64_t NumberAt(uint32_t i) const { return uint64_t{base_.base_header().base_msg_num} + i; }

  uint16_t PlanEntries(uint32_t entries) {
    std::vector<uint8_t> block(size_t{kBlock} * kJamIndexEntrySize);
    for (uint32_t first = 0; first < entries; first += kBlock) {
      const uint32_t count = std::min(kBlock, entries - first);
      uint16_t got = 0;
      uint16_t code = ReadRecordsAt(files_.index, first * kJamIndexEntrySize, block.data(),
                                    static_cast<uint16_t>(count * kJamIndexEntrySize), got);
      // The entries are known to be there, so a short read is an error; otherwise the rest of the
      // block would be decoded from stale bytes of the previous one.
      if (code == 0 && got < count * kJamIndexEntrySize) code = dos::kReadFault;
      if (code != 0) return code;
      for (uint32_t k = 0; k < count; ++k) {
        JamIndexEntry entry;
        DecodeJamIndexEntry(block.data() + size_t{k} * kJamIndexEntrySize, entry);
        code = PlanEntry(first + k, entry);
        if (code != 0) return code;
        if (options_.progress && (first + k) % kProgressStep == 0) {
          options_.progress(first + k, entries);
        }
      }
    }
    if (options_.progress) options_.progress(entries, entries);
    return 0;
  }

  uint16_t PlanEntry(uint32_t i, const JamIndexEntry& entry) {
    if (entry.IsEmpty()) return 0;
    JamMsgHeader header;
    bool whole = false;
    uint16_t code = JamEntryLeadsToMessage(files_, entry, header, whole);
    if (code != 0) return code;
    // An entry at place 4 of a base that starts at 1 must lead to message 5; if its header says 7,
    // the entry is set aside. It is not counted as active until Place finds its header.
    if (!whole || header.msg_num != NumberAt(i)) {
      unplaced_.push_back(i);
      return 0;
    }
    return PlanMessage(i, entry, header);
  }

  // A whole header of the entry's own number: its recipient CRC.
  uint16_t PlanMessage(uint32_t i, JamIndexEntry entry, const JamMsgHeader& header) {
    std::string recipient;
    std::string damage;
    uint16_t code = 0;
    if (!ReadRecipient(files_.header, entry.header_offset, header, recipient, damage, code)) {
      // Damage is refused but answers 0, so planning goes on and the report can name every damaged
      // message at once.
      if (code == 0) {
        report_.Refuse("message " + Num(NumberAt(i)) + ": " + damage +
                       "; only its writer knows what it held");
      }
      return code;
    }
    // A deleted message that still has its entry is left out of the count, yet its CRC is put
    // right like any other.
    if ((header.attribute & kJamAttrDeleted) == 0) ++active_;
    const uint32_t crc = support::JamNameCrc(recipient);
    if (crc != entry.user_crc) {
      report_.Change("message " + Num(NumberAt(i)) + ": its index entry gets the CRC of '" +
                     dos::Cp437ToTerminal(recipient) + "'");
      entry.user_crc = crc;
      // Entry is a copy that keeps its header offset, so the rewrite changes the CRC alone.
      rewrites_[i] = entry;
    }
    return 0;
  }

  // Entries that lead to no header of their number, set from a walk of
  // the header file.
  uint16_t PlaceFromHeaders() {
    // Gathered first so that one walk of the header file serves all the entries, however many were
    // set aside.
    std::set<uint64_t> wanted;
    for (uint32_t i : unplaced_) wanted.insert(NumberAt(i));
    std::map<uint64_t, std::vector<uint32_t>> found;  // number -> live header offsets
    uint32_t size = 0;
    uint16_t code = support::FileBytes(files_.header, size);
    if (code != 0) return code;
    // Headers lie one after another, and each tells by its subfield_len where the next begins. The
    // position is 64 bits wide, so a huge length ends the loop instead of wrapping back to an
    // earlier offset.
    for (uint64_t at = kJamBaseHeaderSize; at + kJamMsgHeaderSize <= size;) {
      uint8_t fixed[kJamMsgHeaderSize];
      uint16_t got = 0;
      code = ReadRecordsAt(files_.header, static_cast<uint32_t>(at), fixed, kJamMsgHeaderSize, got);
      if (code != 0) return code;
      // Without a header here there is no length to step on by, and headers further along cannot
      // be reached. The refusal makes Run stop before any write.
      if (got < kJamMsgHeaderSize || !HasJamSignature(fixed)) {
        report_.Refuse("the header file holds no message header at offset " + Num(at) +
                       ", so the index entries of messages " + Joined(wanted) +
                       " cannot be set from it");
        return 0;
      }
      JamMsgHeader header;
      DecodeJamMsgHeader(fixed, header);
      // Deleted headers are stepped over but not collected, so an entry is never set to a deleted
      // message.
      if (wanted.count(header.msg_num) != 0 && (header.attribute & kJamAttrDeleted) == 0) {
        found[header.msg_num].push_back(static_cast<uint32_t>(at));
      }
      at += kJamMsgHeaderSize + uint64_t{header.subfield_len};
    }
    for (uint32_t i : unplaced_) {
      // For a number the walk did not meet, the lookup makes an empty list, which Place takes as
      // no header.
      code = Place(i, found[NumberAt(i)]);
      if (code != 0) return code;
    }
    return 0;
  }

  // Settles one entry by the number of live headers that hold its number: several are refused, one
  // that proves whole is taken, and none, or one that is not whole, clears the entry.
  uint16_t Place(uint32_t i, const std::vector<uint32_t>& offsets) {
    const std::string what = "message " + Num(NumberAt(i));
    if (offsets.size() > 1) {
      report_.Refuse(what + ": " + Num(offsets.size()) +
                     " headers in the header file hold its number; which one is the message "
                     "cannot be told");
      return 0;
    }
    JamIndexEntry entry;  // empty: cleared
    JamMsgHeader header;
    bool whole = false;
    if (offsets.size() == 1) {
      entry.header_offset = offsets[0];
      // A matching number and signature are not enough: the found header passes the same test that
      // PlanEntry puts to existing entries.
      uint16_t code = JamEntryLeadsToMessage(files_, entry, header, whole);
      if (code != 0) return code;
    }
    if (!whole) {
      report_.Change(what +
                     ": no whole header holds it, so it can never be read; its index "
                     "entry is cleared");
      rewrites_[i] = JamIndexEntry();
      return 0;
    }
    std::string recipient;
    std::string damage;
    uint16_t code = 0;
    if (!ReadRecipient(files_.header, entry.header_offset, header, recipient, damage, code)) {
      if (code == 0) report_.Refuse(what + ": " + damage + "; only its writer knows what it held");
      return code;
    }
    entry.user_crc = support::JamNameCrc(recipient);
    // The walk collected live headers only, so the deleted attribute needs no second look.
    ++active_;
    report_.Change(what + ": its index entry is set to its header at offset " +
                   Num(entry.header_offset));
    rewrites_[i] = entry;
    return 0;
  }

  static std::string Joined(const std::set<uint64_t>& numbers) {
    std::string text;
    for (uint64_t n : numbers) text += (text.empty() ? "" : ", ") + Num(n);
    return text;
  }

  // A block's byte count must fit the 16-bit count of ReadRecordsAt: 4096 entries of 8 bytes are
  // 32768, while 8192 entries would be 65536 and turn into 0.
  static constexpr uint32_t kBlock = 4096;

  JamUpkeepFiles& base_;
  JamBaseFiles files_;
  RepairReport& report_;
  const RepairOptions& options_;
  std::vector<uint32_t> unplaced_;              // entry places to set from the headers
  std::map<uint32_t, JamIndexEntry> rewrites_;  // entry place -> new entry
  // Messages found live in both passes; becomes the active count of the base header.
  uint32_t active_ = 0;
};

}  // namespace

namespace {

// What the torn-tail repair every save runs did, or would do.
void TellTornTail(const JamRepairs& repairs, uint64_t first_number, RepairReport& report) {
  if (repairs.side_files_made != 0) {
    report.Change(Num(static_cast<uint64_t>(repairs.side_files_made)) +
                  " missing side files are made empty");
  }
  if (repairs.torn_entries != 0) {
    // The entries kept come first, so the cut begins right after them: with first number 1 and 10
    // entries kept, the tail starts at message 11.
    report.Change("the torn tail of the index is taken off: " + Num(repairs.torn_entries) +
                  " entries from message " + Num(first_number + repairs.entries) +
                  " on lead to no whole message");
  }
  if (repairs.count_before != repairs.count_after) {
    report.Change("the active count " + Num(repairs.count_before) + " becomes " +
                  Num(repairs.count_after));
  }
}

// Opens the base for the torn-tail step; the reason in report when it
// cannot be opened.
std::unique_ptr<JamMessageBase> OpenForRepair(const std::string& base_path, RepairReport& report) {
  // The base is handed back open, and the caller closes it to learn the code of the close. The
  // path must be set before OpenBase.
  std::unique_ptr<JamMessageBase> base = JamMessageBase::Make();
  if (!base) {
    report.Refuse("no memory for the base's buffers");
    return nullptr;
  }
  base->SetBasePath(base_path);
  if (const uint16_t code = base->OpenBase(); code != 0) {
    report.Refuse("the base cannot be opened (code " + Num(code) + ")");
    return nullptr;
  }
  return base;
}

}  // namespace

// Runs the repair twice, first as a plan and then for real, each with its own report. The plan is
// the answer for a dry run, for a base that is not sound and for one that needs no change;
// otherwise the answer is done, which tells what was really changed.
RepairReport FixJamBase(const std::string& base_path, const RepairOptions& options) {
  // The plan first, read only: a base that cannot be made sound is left as
  // it is. It sees the base as the torn-tail repair would leave it.
  RepairReport plan;
  // Set whatever the caller asked for, since JamFixer writes unless this flag is on. Each way out
  // of the plan puts the caller's own value back.
  plan.dry_run = true;
  uint64_t first_number = 0;
  {
    JamUpkeepFiles base;
    if (!base.Open(base_path, plan)) {
      plan.dry_run = options.dry_run;
      return plan;
    }
    // Kept outside the block because the torn-tail lines of the second report need it after this
    // base is gone.
    first_number = base.base_header().base_msg_num;
    JamRepairs would;
    std::unique_ptr<JamMessageBase> jam = OpenForRepair(base_path, plan);
    if (!jam) {
      plan.dry_run = options.dry_run;
      return plan;
    }
    if (const uint16_t code = jam->JudgeRepair(JamRecount::kAlways, would); code != 0) {
      plan.code = code;
    }
    static_cast<void>(jam->CloseBase());  // opened for reading only
    if (plan.code == 0) {
      TellTornTail(would, first_number, plan);
      // Stands in for the torn-tail repair, which has not run yet, so that JamFixer tells only its
      // own step. If 12 becomes 10 by that repair and 9 messages prove live, the report says 12 to
      // 10 and then 10 to 9.
      base.base_header().active_msgs = would.count_after;
      // Only the entries the torn-tail repair would keep are planned; the torn ones are already
      // told as taken off.
      if (const uint16_t code = JamFixer(base, plan, options).Run(would.entries); code != 0) {
        plan.code = code;
      }
    }
    if (const uint16_t code = base.Close(); code != 0 && plan.code == 0) plan.code = code;
  }
  plan.dry_run = options.dry_run;
  if (options.dry_run || !plan.sound() || plan.changes.empty()) return plan;
  // Then the torn tail, by the step every save runs, and the rest under the
  // lock, planned again on what the files hold now.
  RepairReport done;
  {
    std::unique_ptr<JamMessageBase> jam = OpenForRepair(base_path, done);
    if (!jam) return done;
    JamRepairs repaired;
    const uint16_t code = jam->RepairBase(JamRecount::kAlways, repaired);
    const uint16_t closed = jam->CloseBase();
    // A lock that was not had is told by its own flag rather than as an error code, and nothing
    // further is tried.
    if (code == kJamLockFailed) {
      done.lock_failed = true;
      return done;
    }
    // The repair's own error goes before that of the close, which may only follow from it.
    done.code = code != 0 ? code : closed;
    // On the disk before the writes planned on it.
    if (done.code == 0) done.code = dos::SyncChanges();
    if (done.code != 0) return done;
    TellTornTail(repaired, first_number, done);
  }
  JamUpkeepFiles base;
  if (!base.Open(base_path, done)) return done;
  uint32_t index_bytes = 0;
  uint16_t code = support::FileBytes(base.files().index, index_bytes);
  // The plan has already taken the progress to its end, so the second pass runs without it. The
  // copy needs a name because JamFixer keeps a reference to its options.
  RepairOptions quiet = options;
  quiet.progress = nullptr;
  // The entries are counted from the file as it is now, not from the plan, since the index may
  // have changed in between: 808 bytes are 101 entries.
  if (code == 0) code = JamFixer(base, done, quiet).Run(index_bytes / kJamIndexEntrySize);
  if (code != 0) done.code = code;
  if (const uint16_t closed = base.Close(); closed != 0 && done.code == 0) done.code = closed;
  return done;
}

}  // namespace msgbase
