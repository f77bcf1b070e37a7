/*
 * Rewrites a message base's data and index files without gaps, leaving out messages beyond the
 * limits, and reads or sets the limits kept in the base header. UpkeepSquishBase works out the two
 * file names and hands them to SquishRewrite, which surveys the frames, decides what goes, writes
 * a new pair of files and swaps it in. The survey has to come first, since it fills in the count,
 * dates and sizes the later steps use. The rewrite and WriteSquishLimits both lock the first byte
 * of the data file, while ReadSquishLimits takes no lock. All three entry points first finish a
 * swap that was interrupted.
 */
#include "msgbase/squish/squish_pack.h"

#include <algorithm>
#include <vector>

#include "msgbase/base_formats.h"
#include "msgbase/squish/squish_path.h"
#include "msgbase/squish/squish_records.h"
#include "platform/dos_names.h"
#include "support/base_swap.h"
#include "support/block_writer.h"
#include "support/file_access.h"
#include "support/timestamp.h"

using support::BinaryFile;
using support::CloseBinaryFile;
using support::FinishInterruptedSwap;
using support::OpenRecordFile;
using support::ReadRecordsAt;
using support::WriteRecordsAt;

namespace msgbase {

namespace {

// A block must stay below 65536 bytes, because ReadIndex passes its size as 16 bits. With 12-byte
// entries, 4096 of them make 49152; 8192 would make 98304, cut to 32768, and the short read would
// be reported as damage.
constexpr uint32_t kIndexBlock = 4096;  // entries read at a time
constexpr uint32_t kDateOffset = 164;   // date_written in the message header

// The pair of files that belongs together. All() gives the same list to the steps that finish,
// discard or swap, so they act on the same two files.
struct SquishNames {
  std::string data;
  std::string index;
  std::vector<std::string> All() const { return {data, index}; }
};

// Builds both names from the one spelling found for the data file; the index is not looked up
// separately. On false, names is left untouched.
bool NamesOf(const std::string& base_path, SquishNames& names) {
  std::string base;
  if (!SquishBasePath(base_path, base)) return false;
  const dos::BaseSpelling found = dos::FindBaseSpelling(base, kSquishDataExt);
  names.data = dos::BaseFileName(found.base, found.extension, kSquishDataExt);
  names.index = dos::BaseFileName(found.base, found.extension, kSquishIndexExt);
  return true;
}

std::string Num(int64_t n) { return std::to_string(n); }

// One rewrite of one base, meant for a single Run. The steps pass their results on through the
// members: Survey fills header_, count_, dates_ and new_size_, Decide fills purged_, and
// WriteNewFiles reads them all. A step that returns false has already put its reason in the
// report.
class SquishRewrite {
 public:
  SquishRewrite(const SquishNames& names, const UpkeepRequest& request, UpkeepReport& report)
      : names_(names), request_(request), report_(report) {}
  ~SquishRewrite() {
    for (BinaryFile* file : {&data_, &index_, &new_data_, &new_index_}) {
      static_cast<void>(CloseBinaryFile(*file));  // given up; the lock goes with the data file
    }
  }

  void Run() {
    // An interrupted swap is finished before the files are opened, so the handles belong to the
    // files it leaves in place. The record size of 1 makes offsets and lengths below count in
    // bytes.
    if (report_.Fail(FinishInterruptedSwap(names_.All()),
                     "an interrupted rewrite cannot be finished") ||
        report_.Fail(OpenRecordFile(data_, names_.data, support::kOpenReadWriteDenyNone, 1),
                     "the data file cannot be opened") ||
        report_.Fail(OpenRecordFile(index_, names_.index, support::kOpenReadOnlyDenyNone, 1),
                     "the index file cannot be opened")) {
      return;
    }
    // Taken before anything is measured and held until the destructor closes data_, so the survey,
    // the copying and the swap all happen under one lock.
    if (support::LockRangeRetry(data_, 0, 1) != 0) {
      report_.code = kUpkeepLockFailed;
      report_.error = "the base is locked by another program; nothing was changed";
      return;
    }
    if (!Survey()) return;
    Decide();
    report_.kept = report_.messages - report_.purged;
    // new_size_ counts all messages, purged ones included, so this asks whether there is a purge
    // to do or space to win. With a 256-byte header and three messages of 28 + 300 bytes the
    // packed size is 1240; a data file of 1500 bytes is rewritten, one of 1240 is left alone.
    const bool needed = report_.purged > 0 || new_size_ < data_size_;
    if (request_.dry_run || !needed) return;
    // Leftovers go before new files are made under the same names. A dry run has returned by now,
    // with the purged and kept counts already in the report.
    if (report_.Fail(support::DiscardUncommittedFiles(names_.All()),
                     "a leftover new file cannot be deleted") ||
        !WriteNewFiles() ||
        report_.Fail(support::SwapInNewFiles(names_.All()), "the new files cannot be swapped in")) {
      return;
    }
    report_.changed = true;
  }

 private:
  // Checks the base header and the frame of each message before anything is written, so damage
  // ends the run while the old files are still untouched. Along the way it gathers each message's
  // date and adds up the packed size.
  bool Survey() {
    uint32_t data_bytes = 0;
    uint32_t index_bytes = 0;
    if (report_.Fail(support::FileBytes(data_, data_bytes), "the data file cannot be read") ||
        report_.Fail(support::FileBytes(index_, index_bytes), "the index file cannot be read")) {
      return false;
    }
    data_size_ = data_bytes;
    report_.bytes_before = int64_t{data_bytes} + index_bytes;
    uint16_t got = 0;
    // The first two bytes give the header's length, low byte first, and so how much the second
    // read must fetch. An empty file leaves them 0, which is taken as the standard size; the
    // second read then comes up short and the base is reported as damaged.
    if (report_.Fail(ReadRecordsAt(data_, 0, raw_header_, 2, got),
                     "the base header cannot be read")) {
      return false;
    }
    header_length_ = static_cast<uint16_t>(raw_header_[0] | (raw_header_[1] << 8));
    if (header_length_ == 0) header_length_ = kSquishBaseHeaderSize;
    if (header_length_ < kSquishBaseHeaderSize || header_length_ > kSquishMaxHeaderLength) {
      return report_.Damaged("the base header has a length this format cannot use");
    }
    if (report_.Fail(ReadRecordsAt(data_, 0, raw_header_, header_length_, got),
                     "the base header cannot be read")) {
      return false;
    }
    if (got != header_length_) return report_.Damaged("the base header is not whole");
    DecodeSquishBaseHeader(raw_header_, header_);
    // Zero means the standard frame header. A larger one is accepted up to 1024 bytes, and its
    // real size is used wherever a message body is located.
    frame_header_size_ = header_.sz_sqhdr != 0 ? header_.sz_sqhdr : kSquishFrameHeaderSize;
    if (frame_header_size_ < kSquishFrameHeaderSize || frame_header_size_ > 1024) {
      return report_.Damaged("the frame header size is one this format cannot use");
    }
    // The smaller of the two counts wins, so neither a negative num_msg nor an index of another
    // length leads past the entries present. With num_msg 5 and an index of 36 bytes, count_ is 3.
    count_ = std::min<int64_t>(std::max(header_.num_msg, 0), index_bytes / kSquishIndexEntrySize);
    dates_.assign(static_cast<size_t>(count_), 0);
    new_size_ = header_length_;
    std::vector<uint8_t> block(size_t{kIndexBlock} * kSquishIndexEntrySize);
    for (int64_t first = 0; first < count_; first += kIndexBlock) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(kIndexBlock, count_ - first));
      if (!ReadIndex(first, n, block)) return false;
      for (uint32_t i = 0; i < n; ++i) {
        SquishIndexEntry entry;
        DecodeSquishIndexEntry(block.data() + size_t{i} * kSquishIndexEntrySize, entry);
        SquishFrameHeader frame;
        uint32_t date = 0;
        if (!ReadFrame(first + i, entry, frame, &date)) return false;
        dates_[static_cast<size_t>(first + i)] = date;
        new_size_ += frame_header_size_ + static_cast<uint32_t>(frame.msg_length);
      }
      Progress(first + n);
    }
    report_.messages = static_cast<int32_t>(count_);
    return true;
  }

  bool ReadIndex(int64_t first, uint32_t count, std::vector<uint8_t>& block) {
    uint16_t got = 0;
    const uint32_t bytes = count * kSquishIndexEntrySize;
    if (report_.Fail(ReadRecordsAt(index_, static_cast<uint32_t>(first) * kSquishIndexEntrySize,
                                   block.data(), static_cast<uint16_t>(bytes), got),
                     "the index file cannot be read")) {
      return false;
    }
    if (got != bytes) return report_.Damaged("the index file ends early");
    return true;
  }

  // The frame of index entry position, checked to lie whole in the file.
  bool ReadFrame(int64_t position, const SquishIndexEntry& entry, SquishFrameHeader& frame,
                 uint32_t* date) {
    // The texts name the message by its UMSGID and by its entry counted from 1, while position
    // counts from 0.
    const std::string what = "message " + Num(entry.umsgid) + " (entry " + Num(position + 1) + ")";
    const int64_t offset = entry.ofs;
    // The sum is 64 bits wide, so an offset near the 32-bit limit can't wrap round and pass the
    // check.
    if (offset < header_length_ || offset + frame_header_size_ > data_size_) {
      return report_.Damaged(what + ": its frame lies outside the data file");
    }
    uint8_t bytes[kSquishFrameHeaderSize + kDateOffset + 4];
    uint16_t got = 0;
    if (report_.Fail(
            ReadRecordsAt(data_, static_cast<uint32_t>(offset), bytes, kSquishFrameHeaderSize, got),
            what + ": its frame cannot be read")) {
      return false;
    }
    DecodeSquishFrameHeader(bytes, frame);
    // The order matters: msg_length is known to be at least a message header long, and so
    // positive, before it is added to the offset or later used as a copy length.
    if (got != kSquishFrameHeaderSize || frame.id != kSquishFrameId ||
        frame.frame_type != kSquishMessageFrame || frame.msg_length < kSquishMessageHeaderSize ||
        offset + frame_header_size_ + frame.msg_length > data_size_) {
      return report_.Damaged(what + ": no whole message frame at offset " + Num(offset));
    }
    // The survey asks for the date; the copying pass sends null and saves a read per message.
    if (date != nullptr) {
      uint8_t stamp[4];
      // The message header starts after the frame header's real size. For a frame at 256 with 28
      // bytes of header, the date is read at 256 + 28 + 164 = 448.
      if (report_.Fail(
              ReadRecordsAt(data_, static_cast<uint32_t>(offset) + frame_header_size_ + kDateOffset,
                            stamp, 4, got),
              what + ": its header cannot be read")) {
        return false;
      }
      *date = support::DecodeFixed32(stamp);
    }
    return true;
  }

  // Marks what to purge without touching any file. Two rules apply to the messages after the first
  // skip_msg: too many, taken from the oldest entries on, and too old. Either one is enough.
  void Decide() {
    if (!request_.purge) return;
    // 0 stands for no limit by count. That is the result when nothing was requested and max_msg
    // isn't above skip_msg: 100 and 100 give 0, 100 and 10 give 100.
    const int32_t keep = request_.keep > 0 ? request_.keep
                         : (header_.max_msg > header_.skip_msg && header_.max_msg > 0)
                             ? header_.max_msg
                             : 0;
    const int32_t days = request_.days > 0 ? request_.days : header_.keep_days;
    const int64_t skip = std::max(header_.skip_msg, 0);
    const int64_t now = support::PackedToUnix(support::CurrentPackedTime());
    // How many messages must go to get down to keep. With 10 messages, keep 6 and skip 2 this is
    // 4, so entries 2 to 5 go and 6 remain. It is negative when there are fewer than keep, and
    // then none is too many.
    int64_t beyond_keep = keep > 0 ? count_ - keep : 0;
    purged_.assign(static_cast<size_t>(count_), false);
    for (int64_t i = skip; i < count_; ++i) {
      const bool too_many = beyond_keep > 0;
      if (too_many) --beyond_keep;
      const int64_t written =
          support::PackedToUnix(SquishPackedFromStamp(dates_[static_cast<size_t>(i)]));
      // A message exactly days old stays. The product needs 64 bits: 30000 days are 2,592,000,000
      // seconds, more than a signed 32-bit number holds.
      const bool too_old = days > 0 && written < now - int64_t{days} * kSecondsPerDay;
      if (too_many || too_old) {
        purged_[static_cast<size_t>(i)] = true;
        ++report_.purged;
      }
    }
  }

  // The table is empty unless a purge was asked for, and a plain pack then keeps all messages.
  bool Purged(int64_t i) const { return !purged_.empty() && purged_[static_cast<size_t>(i)]; }

  uint16_t CreateNew(BinaryFile& file, const std::string& name) {
    uint16_t code = support::BindFileName(file, support::SwapNewName(name));
    if (code == 0) code = support::CreateBoundFile(file, 1);
    return code;
  }

  // Copies the kept messages in index order into a new pair of files, then completes the base
  // header and makes both files durable. It reads the index and frames again instead of holding
  // them in memory; the lock taken in Run keeps them as surveyed.
  bool WriteNewFiles() {
    if (report_.Fail(CreateNew(new_data_, names_.data), "a new data file cannot be made") ||
        report_.Fail(CreateNew(new_index_, names_.index), "a new index file cannot be made")) {
      return false;
    }
    support::BlockWriter data(new_data_);
    support::BlockWriter index(new_index_);
    if (!data.ok() || !index.ok()) {
      return !report_.Fail(support::kNoWorkBuffer, "no memory for the rewrite");
    }
    // The header goes last, when the chain's ends are known; room is kept.
    if (report_.Fail(data.Write(raw_header_, header_length_),
                     "the new data file cannot be written")) {
      return false;
    }
    // A frame's next is the frame after it, known once that one is placed:
    // frames go out with next 0 and each is patched when its successor comes.
    int32_t previous = 0;
    int32_t kept = 0;
    std::vector<uint8_t> block(size_t{kIndexBlock} * kSquishIndexEntrySize);
    std::vector<uint8_t> frame_bytes(frame_header_size_);
    for (int64_t first = 0; first < count_; first += kIndexBlock) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(kIndexBlock, count_ - first));
      if (!ReadIndex(first, n, block)) return false;
      for (uint32_t i = 0; i < n; ++i) {
        if (Purged(first + i)) continue;
        SquishIndexEntry entry;
        DecodeSquishIndexEntry(block.data() + size_t{i} * kSquishIndexEntrySize, entry);
        SquishFrameHeader frame;
        if (!ReadFrame(first + i, entry, frame, nullptr)) return false;
        // The offset this frame gets in the new file. It is at least the header's length, so 0 is
        // free to mean "no frame" in previous and in the links.
        const auto placed = static_cast<int32_t>(data.position());
        if (previous != 0) {
          // The previous frame may still be in the writer's buffer. Patched before the flush, its
          // next link would be overwritten by the buffered 0.
          if (report_.Fail(data.Flush(), "the new data file cannot be written")) return false;
          uint8_t next[4];
          support::EncodeFixedInt32(next, placed);
          // next_frame lies 4 bytes into the frame header. With frames placed at 256 and 584, the
          // value 584 is written at 260.
          if (report_.Fail(WriteRecordsAt(new_data_, static_cast<uint32_t>(previous) + 4, next, 4),
                           "the new data file cannot be written")) {
            return false;
          }
        }
        // Frame header bytes past the known fields are copied as they are.
        uint16_t got = 0;
        if (report_.Fail(ReadRecordsAt(data_, static_cast<uint32_t>(entry.ofs), frame_bytes.data(),
                                       frame_header_size_, got),
                         "a frame cannot be read")) {
          return false;
        }
        frame.next_frame = 0;
        frame.prev_frame = previous;
        frame.frame_length = frame.msg_length;
        EncodeSquishFrameHeader(frame, frame_bytes.data());
        const std::string what = "message " + Num(entry.umsgid);
        if (report_.Fail(data.Write(frame_bytes.data(), frame_header_size_),
                         what + " cannot be copied") ||
            report_.Fail(data.CopyFrom(data_, static_cast<uint32_t>(entry.ofs) + frame_header_size_,
                                       static_cast<uint32_t>(frame.msg_length)),
                         what + " cannot be copied")) {
          return false;
        }
        if (kept == 0) header_.begin_frame = placed;
        header_.last_frame = placed;
        previous = placed;
        ++kept;
        // The entry keeps its UMSGID and hash; the offset alone is replaced by the new one.
        entry.ofs = placed;
        uint8_t raw[kSquishIndexEntrySize];
        EncodeSquishIndexEntry(entry, raw);
        if (report_.Fail(index.Write(raw, kSquishIndexEntrySize),
                         "the new index file cannot be written")) {
          return false;
        }
      }
      Progress(count_ + first + n);
    }
    // Without this, an emptied base would keep the old file's offsets, which lead to no frame in
    // the new one.
    if (kept == 0) {
      header_.begin_frame = 0;
      header_.last_frame = 0;
    }
    header_.num_msg = kept;
    header_.high_msg = kept;
    header_.free_frame = 0;
    header_.last_free_frame = 0;
    // The end of the last frame placed, or the header's length when none was kept.
    header_.end_frame = static_cast<int32_t>(data.position());
    EncodeSquishBaseHeader(header_, raw_header_);
    // The flush comes first because with one message or none the provisional header can still be
    // in the buffer, and writing it out later would undo the final one. Header bytes past the
    // standard size stay as first written.
    if (report_.Fail(data.Flush(), "the new data file cannot be written") ||
        report_.Fail(WriteRecordsAt(new_data_, 0, raw_header_, kSquishBaseHeaderSize),
                     "the new data file cannot be written")) {
      return false;
    }
    report_.bytes_after = int64_t{data.position()} + index.position();
    // Both files are flushed, synced and closed before Run starts the swap, so unfinished files
    // never take the place of the old ones.
    for (auto [writer, file] : {std::pair{&data, &new_data_}, std::pair{&index, &new_index_}}) {
      if (report_.Fail(writer->Flush(), "a new file cannot be written") ||
          report_.Fail(support::MakeNewFileDurable(file->handle), "a new file cannot be synced") ||
          report_.Fail(CloseBinaryFile(*file), "a new file cannot be closed")) {
        return false;
      }
    }
    return true;
  }

  // The survey and the copying each count every message once, hence the doubled total. For 5000
  // messages the calls give 4096, 5000, 9096 and 10000 of 10000; a run that ends after the survey
  // stops at 5000.
  void Progress(int64_t done) {
    if (request_.progress) request_.progress(done, 2 * count_);
  }

  // Held by reference, as are the request and the report, so all three must outlive this object.
  const SquishNames& names_;
  const UpkeepRequest& request_;
  UpkeepReport& report_;
  BinaryFile data_;
  BinaryFile index_;
  BinaryFile new_data_;
  BinaryFile new_index_;
  uint8_t raw_header_[kSquishMaxHeaderLength] = {};
  uint16_t header_length_ = kSquishBaseHeaderSize;
  uint16_t frame_header_size_ = kSquishFrameHeaderSize;
  SquishBaseHeader header_;
  uint32_t data_size_ = 0;
  // Size the data file would have with no gaps and nothing purged; Run compares it with
  // data_size_.
  int64_t new_size_ = 0;
  int64_t count_ = 0;
  // The date as stored in the message header, one per index entry, converted only in Decide.
  std::vector<uint32_t> dates_;
  std::vector<bool> purged_;
};

}  // namespace

UpkeepReport UpkeepSquishBase(const std::string& base_path, const UpkeepRequest& request) {
  UpkeepReport report;
  SquishNames names;
  if (!NamesOf(base_path, names)) {
    report.code = dos::kPathNotFound;
    report.error = "the base path cannot be used";
    return report;
  }
  // The temporary is destroyed at the end of this statement, so the files are closed and the lock
  // is gone before the report is returned.
  SquishRewrite(names, request, report).Run();
  // Also corrects the case where the new files were measured but could not be swapped in: the old
  // sizes still hold.
  if (!report.changed) report.bytes_after = report.bytes_before;
  return report;
}

// Fills limits only on success; on an error code they stay as the caller passed them.
uint16_t ReadSquishLimits(const std::string& base_path, BaseLimits& limits) {
  SquishNames names;
  if (!NamesOf(base_path, names)) return dos::kPathNotFound;
  static_cast<void>(FinishInterruptedSwap(names.All()));  // a mix would show below
  uint8_t bytes[kSquishBaseHeaderSize] = {};
  if (const uint16_t code = support::ReadFileHead(names.data, bytes, kSquishBaseHeaderSize);
      code != 0) {
    return code;
  }
  SquishBaseHeader header;
  DecodeSquishBaseHeader(bytes, header);
  limits.max_msgs = header.max_msg;
  limits.skip_msgs = header.skip_msg;
  limits.keep_days = header.keep_days;
  return 0;
}

uint16_t WriteSquishLimits(const std::string& base_path, const BaseLimits& limits) {
  SquishNames names;
  if (!NamesOf(base_path, names)) return dos::kPathNotFound;
  // Unlike in ReadSquishLimits, a failure ends the call here: the limits must go into the data
  // file that remains after the swap.
  if (const uint16_t code = FinishInterruptedSwap(names.All()); code != 0) return code;
  BinaryFile data;
  uint16_t code = OpenRecordFile(data, names.data, support::kOpenReadWriteDenyNone, 1);
  if (code != 0) return code;
  if (support::LockRangeRetry(data, 0, 1) != 0) {
    static_cast<void>(CloseBinaryFile(data));  // nothing was written
    return kUpkeepLockFailed;
  }
  // Three fields written in place, under the lock, in one write of the
  // 256 bytes read under it: a save's header write cannot come between.
  uint8_t bytes[kSquishBaseHeaderSize] = {};
  uint16_t got = 0;
  code = ReadRecordsAt(data, 0, bytes, kSquishBaseHeaderSize, got);
  // A file shorter than the header is refused, so a header partly made of the buffer's zeros is
  // never written back.
  if (code == 0 && got != kSquishBaseHeaderSize) code = kUpkeepDamaged;
  if (code == 0) {
    SquishBaseHeader header;
    DecodeSquishBaseHeader(bytes, header);
    header.max_msg = limits.max_msgs;
    header.skip_msg = limits.skip_msgs;
    header.keep_days = static_cast<uint16_t>(limits.keep_days);
    EncodeSquishBaseHeader(header, bytes);
    code = WriteRecordsAt(data, 0, bytes, kSquishBaseHeaderSize);
  }
  // Unlocking and closing happen whatever the code is. The first failure is the one returned:
  // reading or writing, then unlocking, then closing.
  const uint16_t unlocked = support::UnlockRange(data, 0, 1);
  const uint16_t closed = CloseBinaryFile(data);
  if (code == 0) code = unlocked != 0 ? unlocked : closed;
  return code;
}

}  // namespace msgbase
