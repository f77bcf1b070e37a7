/*
 * Rebuilds a message base into three new files that hold just the messages worth keeping, then
 * swaps them in for the old ones. UpkeepJamBase makes one JamRewrite, and its Run recovers, opens
 * and locks the base before any message is looked at. Survey then notes a fate for each index
 * position, Decide turns some live fates into purged ones, and NeedsRewrite finds the first kept
 * position; WriteNewFiles works from those results, so the order is fixed. Each step puts its
 * error in the shared report and returns false, which ends the run before the swap.
 */
#include "msgbase/jam/jam_pack.h"

#include <cstring>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_records.h"
#include "platform/dos_names.h"
#include "support/base_swap.h"
#include "support/block_writer.h"
#include "support/file_access.h"
#include "support/timestamp.h"

using support::BinaryFile;
using support::BlockWriter;
using support::OpenRecordFile;
using support::ReadRecordsAt;

namespace msgbase {

namespace {

// ReadIndex passes its byte count as 16 bits, which limits this. At the 8 bytes of a JAM index
// record a full block is 32768 bytes; 8192 entries would be 65536 and wrap to 0.
constexpr uint32_t kIndexBlock = 4096;  // entries read at a time

// What becomes of one index position. Only kLive is copied; the others give up their header and
// text, and leave an empty index entry if a kept message comes before them.
enum class Fate : uint8_t { kEmpty, kDeleted, kLive, kPurged };

// All lists the names in one fixed order, so that finishing, discarding and swapping work on the
// same list.
struct JamNames {
  std::string header;
  std::string text;
  std::string index;
  std::vector<std::string> All() const { return {header, text, index}; }
};

JamNames NamesOf(const std::string& base_path) {
  // One lookup by the header extension settles the spelling, and the text and index names are
  // built from its result.
  const dos::BaseSpelling found =
      dos::FindBaseSpelling(base_path.substr(0, kJamBasePathMax), kJamHeaderExt);
  auto name = [&](const char* ext) { return dos::BaseFileName(found.base, found.extension, ext); };
  return {name(kJamHeaderExt), name(kJamTextExt), name(kJamIndexExt)};
}

std::string Num(uint64_t n) { return std::to_string(n); }

// One object serves one run: counters and fates add up in it and in the report. It holds the
// request and the report by reference, so both must outlive it.
class JamRewrite {
 public:
  JamRewrite(const std::string& base_path, const UpkeepRequest& request, UpkeepReport& report)
      : names_(NamesOf(base_path)), request_(request), report_(report) {}
  // Runs on each way out of Run. The old header is closed nowhere else, so the lock is held until
  // the swap is over.
  ~JamRewrite() {
    for (BinaryFile* file : {&header_, &text_, &index_, &new_header_, &new_text_, &new_index_}) {
      static_cast<void>(
          support::CloseBinaryFile(*file));  // given up; the lock goes with the header
    }
  }

  void Run() {
    // This comes before the files are opened, since finishing a swap may replace them and leave an
    // open handle on an old file.
    if (report_.Fail(support::FinishInterruptedSwap(names_.All()),
                     "an interrupted rewrite cannot be finished")) {
      return;
    }
    // Opened for writing although the old header is only read, because the lock is taken through
    // this handle. The record size of 1 makes offsets and counts plain bytes.
    if (report_.Fail(OpenRecordFile(header_, names_.header, support::kOpenReadWriteDenyNone, 1),
                     "the header file cannot be opened") ||
        report_.Fail(OpenRecordFile(text_, names_.text, support::kOpenReadOnlyDenyNone, 1),
                     "the text file cannot be opened") ||
        report_.Fail(OpenRecordFile(index_, names_.index, support::kOpenReadOnlyDenyNone, 1),
                     "the index file cannot be opened")) {
      return;
    }
    // Everything that is measured or read comes after the lock, so a program that honours it
    // cannot add a message between the survey and the copy.
    if (support::LockRangeRetry(header_, 0, 1) != 0) {
      report_.code = kUpkeepLockFailed;
      report_.error = "the base is locked by another program; nothing was changed";
      return;
    }
    if (!Survey() || !Decide()) return;
    // A dry run ends here, with the purge counted in the report and no new file made.
    if (request_.dry_run || !NeedsRewrite()) return;
    // Leftovers go before the new files are created; after that, the same call would be aimed at
    // the files just written.
    if (report_.Fail(support::DiscardUncommittedFiles(names_.All()),
                     "a leftover new file cannot be deleted") ||
        !WriteNewFiles()) {
      return;
    }
    if (report_.Fail(support::SwapInNewFiles(names_.All()), "the new files cannot be swapped in")) {
      return;
    }
    // Set after the swap has succeeded and at no earlier point, as UpkeepJamBase tells from it
    // which size to report.
    report_.changed = true;
  }

 private:
  // The sizes, the base header, and what each index entry holds.
  bool Survey() {
    uint32_t header_bytes = 0;
    uint32_t text_bytes = 0;
    uint32_t index_bytes = 0;
    if (report_.Fail(support::FileBytes(header_, header_bytes), "the header file cannot be read") ||
        report_.Fail(support::FileBytes(text_, text_bytes), "the text file cannot be read") ||
        report_.Fail(support::FileBytes(index_, index_bytes), "the index file cannot be read")) {
      return false;
    }
    header_size_ = header_bytes;
    text_size_ = text_bytes;
    // Widened to 64 bits first, since three 32-bit sizes can add up to more than 32 bits hold.
    report_.bytes_before = int64_t{header_bytes} + text_bytes + index_bytes;
    uint16_t got = 0;
    if (report_.Fail(ReadRecordsAt(header_, 0, base_bytes_, kJamBaseHeaderSize, got),
                     "the base header cannot be read")) {
      return false;
    }
    if (got < kJamBaseHeaderSize || !HasJamSignature(base_bytes_)) {
      return report_.Damaged("the base header is not whole");
    }
    DecodeJamBaseHeaderFields(base_bytes_, base_header_);
    // The division drops an incomplete entry at the end: with 8-byte entries, an index of 20 bytes
    // counts as 2.
    entries_ = index_bytes / kJamIndexEntrySize;
    // Positions the loop below passes over keep kEmpty, so an entry without a message needs no
    // further handling.
    fates_.assign(entries_, Fate::kEmpty);
    dates_.assign(entries_, 0);
    std::vector<uint8_t> block(size_t{kIndexBlock} * kJamIndexEntrySize);
    // The last block is shorter: 10000 entries are read as 4096, 4096 and 1808.
    for (uint32_t first = 0; first < entries_; first += kIndexBlock) {
      const uint32_t count = std::min(kIndexBlock, entries_ - first);
      if (!ReadIndex(first, count, block)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        JamIndexEntry entry;
        DecodeJamIndexEntry(block.data() + size_t{i} * kJamIndexEntrySize, entry);
        if (!entry.IsEmpty() && !SurveyMessage(first + i, entry)) return false;
      }
      Progress(first + count);
    }
    return true;
  }

  // The block must have room for count entries. A short read is damage here, because the callers
  // stay within the entry count taken from the file size.
  bool ReadIndex(uint32_t first, uint32_t count, std::vector<uint8_t>& block) {
    uint16_t got = 0;
    const uint32_t bytes = count * kJamIndexEntrySize;
    if (report_.Fail(ReadRecordsAt(index_, first * kJamIndexEntrySize, block.data(),
                                   static_cast<uint16_t>(bytes), got),
                     "the index file cannot be read")) {
      return false;
    }
    if (got != bytes) return report_.Damaged("the index file ends early");
    return true;
  }

  // Deleted messages go through the same checks as live ones, so one damaged record of either kind
  // stops the run before a new file exists.
  bool SurveyMessage(uint32_t position, const JamIndexEntry& entry) {
    JamMsgHeader header;
    if (!ReadMessageHeader(position, entry, header)) return false;
    const bool deleted = (header.attribute & kJamAttrDeleted) != 0;
    fates_[position] = deleted ? Fate::kDeleted : Fate::kLive;
    dates_[position] = header.date_written;
    if (!deleted) ++report_.messages;
    return true;
  }

  // Reads and checks one header for the survey, the search for unused bytes and the copy. A header
  // that passes has its subfields and its text inside their files, so CopyMessage can copy both
  // lengths as they stand.
  bool ReadMessageHeader(uint32_t position, const JamIndexEntry& entry, JamMsgHeader& header) {
    const std::string what = "message " + Num(uint64_t{base_header_.base_msg_num} + position);
    // Kept in 64 bits so that the sums below cannot wrap. With JAM's 76-byte header, offset
    // 4294967290 would come to 70 in 32 bits and pass the size check.
    const uint64_t offset = entry.header_offset;
    if (offset < kJamBaseHeaderSize || offset + kJamMsgHeaderSize > header_size_) {
      return report_.Damaged(what + ": its header lies outside the header file");
    }
    uint8_t bytes[kJamMsgHeaderSize];
    uint16_t got = 0;
    if (report_.Fail(
            ReadRecordsAt(header_, static_cast<uint32_t>(offset), bytes, kJamMsgHeaderSize, got),
            what + ": its header cannot be read")) {
      return false;
    }
    if (got != kJamMsgHeaderSize || !HasJamSignature(bytes)) {
      return report_.Damaged(what + ": no header signature at offset " + Num(offset));
    }
    DecodeJamMsgHeader(bytes, header);
    if (offset + kJamMsgHeaderSize + header.subfield_len > header_size_) {
      return report_.Damaged(what + ": its subfields run past the end of the header file");
    }
    if (uint64_t{header.text_offset} + header.text_len > text_size_) {
      return report_.Damaged(what + ": its text runs past the end of the text file");
    }
    return true;
  }

  // Which live messages a purge removes: those written before the day
  // limit, and the oldest beyond the newest `keep`.
  bool Decide() {
    report_.kept = report_.messages;
    if (!request_.purge) return true;
    const int64_t now = support::PackedToUnix(support::CurrentPackedTime());
    // With days at 30 the limit lies 30 days before now. A message written exactly at the limit
    // stays, since the test below is a strict less-than.
    const int64_t oldest_kept = now - int64_t{request_.days} * kSecondsPerDay;
    // With 100 live messages and a keep of 30, the first 70 live ones go. Fewer messages than keep
    // gives a negative number, which selects none, and a keep of 0 sets no limit.
    int64_t beyond_keep = request_.keep > 0 ? report_.messages - request_.keep : 0;
    for (uint32_t i = 0; i < entries_; ++i) {
      if (fates_[i] != Fate::kLive) continue;
      const bool too_many = beyond_keep > 0;
      // Counted down for a message that is also too old, so the two limits overlap rather than add
      // up. Index order stands for age here.
      if (too_many) --beyond_keep;
      const bool too_old = request_.days > 0 && int64_t{dates_[i]} < oldest_kept;
      if (too_many || too_old) {
        fates_[i] = Fate::kPurged;
        ++report_.purged;
      }
    }
    dates_.clear();
    dates_.shrink_to_fit();
    report_.kept = report_.messages - report_.purged;
    return true;
  }

  // Must run once, after Decide and before WriteNewFiles: it adds to the reclaimed count and sets
  // first_kept_. With no live message first_kept_ stays at entries_, and the new index comes out
  // empty.
  bool NeedsRewrite() {
    first_kept_ = entries_;
    for (uint32_t i = 0; i < entries_; ++i) {
      if (fates_[i] == Fate::kDeleted) ++report_.reclaimed;
      if (fates_[i] == Fate::kLive && first_kept_ == entries_) first_kept_ = i;
    }
    // Deleted and purged messages go; unreferenced bytes (a save that
    // failed) go too, so a rewrite is also worth it when only they are left.
    const bool drops = report_.reclaimed > 0 || report_.purged > 0;
    // Empty entries at the front are reason enough, as raising the base number lets them be cut
    // off.
    return drops || first_kept_ > 0 || Unreferenced();
  }

  // Whether the files hold bytes no kept message uses; costs a pass over
  // the headers, so only asked when nothing else calls for a rewrite.
  bool Unreferenced() {
    // Example: two messages with 40 and 60 subfield bytes use 1024 + 116 + 136 = 1276 bytes, so a
    // header file of 1400 bytes holds 124 that belong to no message.
    uint64_t header_used = kJamBaseHeaderSize;
    uint64_t text_used = 0;
    std::vector<uint8_t> block(size_t{kIndexBlock} * kJamIndexEntrySize);
    for (uint32_t first = 0; first < entries_; first += kIndexBlock) {
      const uint32_t count = std::min(kIndexBlock, entries_ - first);
      if (!ReadIndex(first, count, block)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        JamIndexEntry entry;
        DecodeJamIndexEntry(block.data() + size_t{i} * kJamIndexEntrySize, entry);
        JamMsgHeader header;
        if (entry.IsEmpty() || !ReadMessageHeader(first + i, entry, header)) continue;
        header_used += kJamMsgHeaderSize + header.subfield_len;
        text_used += header.text_len;
      }
    }
    return header_used < header_size_ || text_used < text_size_;
  }

  uint16_t CreateNew(BinaryFile& file, const std::string& name) {
    uint16_t code = support::BindFileName(file, support::SwapNewName(name));
    if (code == 0) code = support::CreateBoundFile(file, 1);
    return code;
  }

  bool WriteNewFiles() {
    if (report_.Fail(CreateNew(new_header_, names_.header), "a new header file cannot be made") ||
        report_.Fail(CreateNew(new_text_, names_.text), "a new text file cannot be made") ||
        report_.Fail(CreateNew(new_index_, names_.index), "a new index file cannot be made")) {
      return false;
    }
    BlockWriter headers(new_header_);
    BlockWriter texts(new_text_);
    BlockWriter index(new_index_);
    if (!headers.ok() || !texts.ok() || !index.ok()) {
      return !report_.Fail(kJamNoBlock, "no memory for the rewrite");
    }
    JamBaseHeader fields = base_header_;
    // With base number 10 and positions 0 to 2 gone, first_kept_ is 3 and the new base number 13.
    // The message at position 3 was number 13 and still is at position 0.
    fields.base_msg_num = base_header_.base_msg_num + first_kept_;
    fields.active_msgs = static_cast<uint32_t>(report_.kept);
    ++fields.mod_counter;
    // Encoded over the bytes read from the old file, so whatever the encoder does not set is
    // carried over. Writing them first also puts the first message header right behind the base
    // header.
    EncodeJamBaseHeaderFields(fields, base_bytes_);
    if (report_.Fail(headers.Write(base_bytes_, kJamBaseHeaderSize),
                     "the new header file cannot be written")) {
      return false;
    }
    std::vector<uint8_t> block(size_t{kIndexBlock} * kJamIndexEntrySize);
    for (uint32_t first = first_kept_; first < entries_; first += kIndexBlock) {
      const uint32_t count = std::min(kIndexBlock, entries_ - first);
      if (!ReadIndex(first, count, block)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        JamIndexEntry entry;
        DecodeJamIndexEntry(block.data() + size_t{i} * kJamIndexEntrySize, entry);
        JamIndexEntry placed;  // empty unless the message stays
        // A message that goes after the first kept one still gets its empty entry written; without
        // it all later messages would move down a number.
        if (fates_[first + i] == Fate::kLive &&
            !CopyMessage(first + i, entry, headers, texts, placed)) {
          return false;
        }
        uint8_t raw[kJamIndexEntrySize];
        EncodeJamIndexEntry(placed, raw);
        if (report_.Fail(index.Write(raw, kJamIndexEntrySize),
                         "the new index file cannot be written")) {
          return false;
        }
      }
      Progress(entries_ + (first + count - first_kept_));
    }
    for (auto [writer, file] : {std::pair{&headers, &new_header_}, std::pair{&texts, &new_text_},
                                std::pair{&index, &new_index_}}) {
      // Flush comes first because the writer may still hold bytes, and the sync needs the handle
      // that the close gives up. All of it is done before Run swaps the files.
      if (report_.Fail(writer->Flush(), "a new file cannot be written") ||
          report_.Fail(support::MakeNewFileDurable(file->handle), "a new file cannot be synced") ||
          report_.Fail(support::CloseBinaryFile(*file), "a new file cannot be closed")) {
        return false;
      }
    }
    report_.bytes_after = int64_t{headers.position()} + texts.position() + index.position();
    return true;
  }

  bool CopyMessage(uint32_t position, const JamIndexEntry& entry, BlockWriter& headers,
                   BlockWriter& texts, JamIndexEntry& placed) {
    JamMsgHeader header;
    if (!ReadMessageHeader(position, entry, header)) return false;
    // Saved before the next line overwrites it, as the text copy at the end still needs the old
    // place.
    const uint32_t text_from = header.text_offset;
    header.text_offset = texts.position();
    placed.user_crc = entry.user_crc;
    // Both positions are taken before anything of this message is written, so they point at its
    // first byte.
    placed.header_offset = headers.position();
    uint8_t bytes[kJamMsgHeaderSize];
    EncodeJamMsgHeader(header, bytes);
    const std::string what = "message " + Num(uint64_t{base_header_.base_msg_num} + position);
    // The subfields must follow their fixed header directly, as readers look for them there. The
    // chain stops at the first part that fails.
    return !report_.Fail(headers.Write(bytes, kJamMsgHeaderSize), what + " cannot be copied") &&
           !report_.Fail(headers.CopyFrom(header_, entry.header_offset + kJamMsgHeaderSize,
                                          header.subfield_len),
                         what + ": its subfields cannot be copied") &&
           !report_.Fail(texts.CopyFrom(text_, text_from, header.text_len),
                         what + ": its text cannot be copied");
  }

  // Two passes over the entries, the survey and the copy, told a block of
  // entries at a time.
  void Progress(int64_t done) {
    if (request_.progress) request_.progress(done, 2 * int64_t{entries_});
  }

  JamNames names_;
  const UpkeepRequest& request_;
  UpkeepReport& report_;
  BinaryFile header_;
  BinaryFile text_;
  BinaryFile index_;
  BinaryFile new_header_;
  BinaryFile new_text_;
  BinaryFile new_index_;
  uint8_t base_bytes_[kJamBaseHeaderSize] = {};
  JamBaseHeader base_header_;
  uint32_t header_size_ = 0;
  uint32_t text_size_ = 0;
  uint32_t entries_ = 0;
  // Index position of the first message that stays, and also how far the base number moves up.
  uint32_t first_kept_ = 0;
  std::vector<Fate> fates_;
  std::vector<uint32_t> dates_;
};

}  // namespace

UpkeepReport UpkeepJamBase(const std::string& base_path, const UpkeepRequest& request) {
  UpkeepReport report;
  // The temporary object is gone at the end of this statement, so the files are closed and the
  // lock released before the caller gets the report.
  JamRewrite(base_path, request, report).Run();
  // Also replaces the size WriteNewFiles noted when the swap after it failed.
  if (!report.changed) report.bytes_after = report.bytes_before;
  return report;
}

}  // namespace msgbase
