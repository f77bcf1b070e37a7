/*
 * Walks a JAM base from its base header through the index to each message, and gathers whatever
 * does not fit together in one report. Run opens the three files and decodes the base header, then
 * CheckIndex passes each entry that is not empty to CheckMessage, which leaves the recipient to
 * CheckRecipient. The base header must come first, since its base number tells which message an
 * entry stands for. The count live_ is shared: CheckIndex raises it, CheckMessage lowers it for
 * deleted messages, and Run compares it with the stored count.
 */
#include "msgbase/jam/jam_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_records.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "support/crc32.h"
#include "support/read_only_file.h"

using support::ReadOnlyFile;

namespace msgbase {

namespace {

// Subfield bytes looked at per header; a recipient lies far before this.
constexpr uint32_t kSubfieldReadLimit = 1024 * 1024;
// Index entries read at a time.
constexpr uint32_t kIndexBlock = 4096;

std::string Num(uint64_t value) { return std::to_string(value); }

// Good for one Run: live_ starts at 0 with the object and is not reset. The report is held by
// reference and must outlive the checker.
class JamChecker {
 public:
  explicit JamChecker(BaseCheckReport& report) : report_(report) {}

  void Run(const std::string& base_path) {
    // The files as the base finds them, whatever their letter case.
    const dos::BaseSpelling found =
        dos::FindBaseSpelling(base_path.substr(0, kJamBasePathMax), kJamHeaderExt);
    // A second spelling of the base is only a warning; the check goes on with the spelling found.
    if (!found.twin.empty()) {
      report_.warnings.push_back(TwinSpellingWarning(found.found, found.twin));
    }
    auto name = [&](const char* ext) {
      return dos::BaseFileName(found.base, found.extension, ext);
    };
    // The first file that fails to open ends the check, so one problem is told and the later files
    // are not tried.
    if (!Open(header_file_, name(kJamHeaderExt), "header") ||
        !Open(index_file_, name(kJamIndexExt), "index") ||
        !Open(text_file_, name(kJamTextExt), "text")) {
      return;
    }
    if (!ReadBaseHeader()) return;
    CheckIndex();
    if (live_ != base_header_.active_msgs) {
      Problem("the base header counts " + Num(base_header_.active_msgs) +
              " active messages, the index holds " + Num(live_));
    }
    report_.messages = static_cast<int32_t>(std::min<uint64_t>(live_, INT32_MAX));
  }

 private:
  void Problem(const std::string& text) { report_.problems.push_back(text); }

  bool Open(ReadOnlyFile& file, const std::string& name, const char* what) {
    const uint16_t code = file.Open(name);
    if (code == 0) return true;
    Problem(std::string("the ") + what + " file " + name + " cannot be opened (code " + Num(code) +
            ")");
    return false;
  }

  bool ReadBaseHeader() {
    std::vector<uint8_t> bytes;
    if (!header_file_.ReadAt(0, kJamBaseHeaderSize, bytes)) {
      Problem("the header file is " + Num(header_file_.size()) +
              " bytes, shorter than the 1024-byte base header");
      return false;
    }
    DecodeJamBaseHeader(bytes.data(), base_header_);
    if (!HasJamSignature(base_header_.signature)) {
      Problem("the base header has no JAM signature");
      return false;
    }
    return true;
  }

  void CheckIndex() {
    if (index_file_.size() % kJamIndexEntrySize != 0) {
      Problem("the index file is " + Num(index_file_.size()) +
              " bytes, not a whole number of 8-byte entries");
    }
    // Rounds down, so a torn last entry is left out: 8195 bytes give 1024 entries and 3 bytes that
    // are only reported above.
    const uint32_t entries = index_file_.size() / kJamIndexEntrySize;
    std::vector<uint8_t> block;
    for (uint32_t first = 0; first < entries; first += kIndexBlock) {
      const uint32_t count = std::min(kIndexBlock, entries - first);
      if (!index_file_.ReadAt(first * kJamIndexEntrySize, count * kJamIndexEntrySize, block)) {
        Problem("the index file cannot be read from entry " + Num(first));
        return;
      }
      for (uint32_t i = 0; i < count; ++i) {
        JamIndexEntry entry;
        DecodeJamIndexEntry(block.data() + size_t{i} * kJamIndexEntrySize, entry);
        if (entry.IsEmpty()) continue;
        ++live_;
        // An entry's place gives its number: with base number 1, entry 2 of the block that starts
        // at 4096 is message 4099. The sum is made in 64 bits so that it cannot wrap.
        CheckMessage(uint64_t{base_header_.base_msg_num} + first + i, entry);
      }
    }
  }

  // Returns early where later steps would have nothing sound to read; such a message stays counted
  // in live_. A wrong number in the header does not stop the remaining checks.
  void CheckMessage(uint64_t number, const JamIndexEntry& entry) {
    const std::string what = "message " + Num(number);
    const uint64_t offset = entry.header_offset;
    // Offset is 64 bits wide, so one close to 4 GiB plus the header size cannot wrap round and
    // pass as inside the file.
    if (offset < kJamBaseHeaderSize || offset + kJamMsgHeaderSize > header_file_.size()) {
      Problem(what + ": its header offset " + Num(offset) + " lies outside the headers of the " +
              Num(header_file_.size()) + "-byte header file");
      return;
    }
    std::vector<uint8_t> bytes;
    if (!header_file_.ReadAt(static_cast<uint32_t>(offset), kJamMsgHeaderSize, bytes)) {
      Problem(what + ": its header cannot be read");
      return;
    }
    if (!HasJamSignature(bytes.data())) {
      Problem(what + ": no header signature at offset " + Num(offset));
      return;
    }
    JamMsgHeader header;
    DecodeJamMsgHeader(bytes.data(), header);
    if (header.msg_num != number) {
      Problem(what + ": its header holds the number " + Num(header.msg_num));
    }
    // A message deleted by a tool that keeps its index entry is not active.
    if ((header.attribute & kJamAttrDeleted) != 0) --live_;
    CheckRecipient(what, offset, header, entry);
    // Summed in 64 bits: offset 0xFFFFFFFF with length 2 ends at 0x100000001, not at 1.
    const uint64_t text_end = uint64_t{header.text_offset} + header.text_len;
    if (text_end > text_file_.size()) {
      Problem(what + ": its text (" + Num(header.text_len) + " bytes at " +
              Num(header.text_offset) + ") runs past the end of the " + Num(text_file_.size()) +
              "-byte text file");
    }
  }

  void CheckRecipient(const std::string& what, uint64_t offset, const JamMsgHeader& header,
                      const JamIndexEntry& entry) {
    const uint64_t area_start = offset + kJamMsgHeaderSize;
    if (area_start + header.subfield_len > header_file_.size()) {
      Problem(what + ": its subfields (" + Num(header.subfield_len) +
              " bytes) run past the end of the header file");
      return;
    }
    const uint32_t size = std::min(header.subfield_len, kSubfieldReadLimit);
    std::vector<uint8_t> area;
    if (!header_file_.ReadAt(static_cast<uint32_t>(area_start), size, area)) {
      Problem(what + ": its subfields cannot be read");
      return;
    }
    JamSubfieldWalk walk(area.data(), size, size);
    JamSubfield head;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    std::string recipient;
    while (walk.Next(head, data, length)) {
      // The walk hands out a shortened length when a subfield is cut off. That is damage only if
      // the whole area was read; with 3 MiB of subfields just the first 1 MiB is looked at, and a
      // cut there comes from the limit.
      if (length < head.length && size == header.subfield_len) {
        Problem(what + ": subfield " + Num(head.id) + " runs past the end of its header");
      }
      if (head.id == kJamSfRecipientName) {
        // When several recipient subfields exist, the last one is the one compared.
        recipient.assign(reinterpret_cast<const char*>(data), length);
      }
    }
    if (support::JamNameCrc(recipient) != entry.user_crc) {
      Problem(what + ": its index entry carries another recipient CRC than that of '" +
              dos::Cp437ToTerminal(recipient) + "'");
    }
  }

  BaseCheckReport& report_;
  ReadOnlyFile header_file_;
  ReadOnlyFile index_file_;
  ReadOnlyFile text_file_;
  JamBaseHeader base_header_;
  uint64_t live_ = 0;
};

}  // namespace

BaseCheckReport CheckJamBase(const std::string& base_path) {
  BaseCheckReport report;
  JamChecker(report).Run(base_path);
  return report;
}

}  // namespace msgbase
