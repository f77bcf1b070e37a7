// rvqmsg fix on a JAM base: see jam_fix.h.
#include "msgbase/jam/jam_fix.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "msgbase/jam/jam_repair.h"
#include "msgbase/jam/jam_upkeep_files.h"
#include "platform/cp437.h"
#include "support/crc32.h"

namespace {

// Subfield bytes looked at per header, as the check looks at them.
constexpr uint32_t kSubfieldReadLimit = 1024 * 1024;
constexpr uint32_t kProgressStep = 1024;

std::string Num(uint64_t value) { return std::to_string(value); }

// The recipient of a whole header; false (with the reason) when its
// subfields are damaged, which only its writer could mend.
bool ReadRecipient(BinaryFile& header_file, uint32_t offset, const JamMsgHeader& header,
                   std::string& recipient, std::string& damage, uint16_t& code) {
  const uint32_t size = std::min(header.subfield_len, kSubfieldReadLimit);
  std::vector<uint8_t> area(size);
  uint32_t done = 0;
  while (done < size) {
    const auto piece = static_cast<uint16_t>(std::min<uint32_t>(size - done, 0xFFFF));
    uint16_t got = 0;
    code = ReadRecordsAt(header_file, offset + kJamMsgHeaderSize + done, area.data() + done, piece,
                         got);
    if (code != 0) return false;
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

class JamFixer {
 public:
  JamFixer(JamUpkeepFiles& base, RepairReport& report, const RepairOptions& options)
      : base_(base), files_(base.files()), report_(report), options_(options) {}

  // Plans (report.dry_run) or makes every change; the code of a failed
  // read or write.
  uint16_t Run() {
    JamBaseHeader& h = base_.base_header();
    const uint32_t active_before = h.active_msgs;
    uint32_t entries = 0;
    uint16_t code = RepairJamTornTail(files_, h, entries, report_);
    if (code != 0) return code;
    const bool cut = !report_.changes.empty();
    code = PlanEntries(entries);
    if (code == 0 && !unplaced_.empty()) code = PlaceFromHeaders();
    if (code != 0 || !report_.refusals.empty()) return code;
    for (const auto& [i, entry] : rewrites_) {
      if (report_.dry_run) continue;
      uint8_t raw[kJamIndexEntrySize];
      EncodeJamIndexEntry(entry, raw);
      code = WriteRecordsAt(files_.index, i * kJamIndexEntrySize, raw, kJamIndexEntrySize);
      if (code != 0) return code;
    }
    if (active_ != h.active_msgs) {
      report_.Change("the active count " + Num(h.active_msgs) + " becomes " + Num(active_));
      h.active_msgs = active_;
    }
    report_.messages = static_cast<int32_t>(std::min<uint32_t>(active_, INT32_MAX));
    if (!cut && rewrites_.empty() && h.active_msgs == active_before) return 0;
    ++h.mod_counter;
    return report_.dry_run ? 0 : base_.WriteBaseHeader();
  }

 private:
  uint64_t NumberAt(uint32_t i) const { return uint64_t{base_.base_header().base_msg_num} + i; }

  uint16_t PlanEntries(uint32_t entries) {
    std::vector<uint8_t> block(size_t{kBlock} * kJamIndexEntrySize);
    for (uint32_t first = 0; first < entries; first += kBlock) {
      const uint32_t count = std::min(kBlock, entries - first);
      uint16_t got = 0;
      uint16_t code = ReadRecordsAt(files_.index, first * kJamIndexEntrySize, block.data(),
                                    static_cast<uint16_t>(count * kJamIndexEntrySize), got);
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
      if (code == 0) {
        report_.Refuse("message " + Num(NumberAt(i)) + ": " + damage +
                       "; only its writer knows what it held");
      }
      return code;
    }
    if ((header.attribute & kJamAttrDeleted) == 0) ++active_;
    const uint32_t crc = JamNameCrc(recipient);
    if (crc != entry.user_crc) {
      report_.Change("message " + Num(NumberAt(i)) + ": its index entry gets the CRC of '" +
                     dos::Cp437ToTerminal(recipient) + "'");
      entry.user_crc = crc;
      rewrites_[i] = entry;
    }
    return 0;
  }

  // Entries that lead to no header of their number, set from a walk of
  // the header file.
  uint16_t PlaceFromHeaders() {
    std::set<uint64_t> wanted;
    for (uint32_t i : unplaced_) wanted.insert(NumberAt(i));
    std::map<uint64_t, std::vector<uint32_t>> found;  // number -> live header offsets
    uint32_t size = 0;
    uint16_t code = FileBytes(files_.header, size);
    if (code != 0) return code;
    for (uint64_t at = kJamBaseHeaderSize; at + kJamMsgHeaderSize <= size;) {
      uint8_t fixed[kJamMsgHeaderSize];
      uint16_t got = 0;
      code = ReadRecordsAt(files_.header, static_cast<uint32_t>(at), fixed, kJamMsgHeaderSize, got);
      if (code != 0) return code;
      if (got < kJamMsgHeaderSize || !HasJamSignature(fixed)) {
        report_.Refuse("the header file holds no message header at offset " + Num(at) +
                       ", so the index entries of messages " + Joined(wanted) +
                       " cannot be set from it");
        return 0;
      }
      JamMsgHeader header;
      DecodeJamMsgHeader(fixed, header);
      if (wanted.count(header.msg_num) != 0 && (header.attribute & kJamAttrDeleted) == 0) {
        found[header.msg_num].push_back(static_cast<uint32_t>(at));
      }
      at += kJamMsgHeaderSize + uint64_t{header.subfield_len};
    }
    for (uint32_t i : unplaced_) {
      code = Place(i, found[NumberAt(i)]);
      if (code != 0) return code;
    }
    return 0;
  }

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
    entry.user_crc = JamNameCrc(recipient);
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

  static constexpr uint32_t kBlock = 4096;

  JamUpkeepFiles& base_;
  JamBaseFiles files_;
  RepairReport& report_;
  const RepairOptions& options_;
  std::vector<uint32_t> unplaced_;              // entry places to set from the headers
  std::map<uint32_t, JamIndexEntry> rewrites_;  // entry place -> new entry
  uint32_t active_ = 0;
};

}  // namespace

RepairReport FixJamBase(const std::string& base_path, const RepairOptions& options) {
  JamUpkeepFiles base;
  RepairReport plan;
  plan.dry_run = options.dry_run;
  if (!base.Open(base_path, plan)) return plan;
  // The plan first, under the lock: a base that cannot be made sound is
  // left as it is. Then, the lock still held, the same steps writing.
  plan.dry_run = true;
  const JamBaseHeader as_read = base.base_header();
  if (const uint16_t code = JamFixer(base, plan, options).Run(); code != 0) plan.code = code;
  RepairReport* result = &plan;
  RepairReport done;
  if (!options.dry_run && plan.sound() && !plan.changes.empty()) {
    base.base_header() = as_read;
    RepairOptions quiet = options;
    quiet.progress = nullptr;
    if (const uint16_t code = JamFixer(base, done, quiet).Run(); code != 0) done.code = code;
    result = &done;
  }
  result->dry_run = options.dry_run;
  if (const uint16_t code = base.Close(); code != 0 && result->code == 0) result->code = code;
  return *result;
}
