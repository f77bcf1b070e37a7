/*
 * Opens a Squish base's data and index files for upkeep, decodes the base header and the whole
 * index into memory, and gives checked reads and narrow writes on top of them. Open must succeed
 * first, since it sets the header length, frame-header size and data size that the frame reads and
 * offsets rest on. Callers change header and index in memory; nothing reaches the disk until
 * WriteBaseHeader, WriteIndex or CutIndex is called, and Close writes none of it. The link writers
 * go straight to the data file at the given frame offset.
 */
#include "msgbase/squish/squish_upkeep_files.h"

#include <algorithm>

#include "msgbase/base_formats.h"
#include "msgbase/squish/squish_path.h"
#include "msgbase/squish/squish_sizes.h"
#include "platform/dos_names.h"
#include "support/base_swap.h"
#include "support/file_access.h"
#include "support/little_endian.h"

using support::ReadRecordsAt;
using support::WriteRecordsAt;

namespace msgbase {

namespace {

std::string Num(int64_t value) { return std::to_string(value); }

// Entries read or written at a time.
constexpr size_t kIndexBlock = 4096;

}  // namespace

SquishUpkeepFiles::~SquishUpkeepFiles() {
  (void)Close();  // callers close first; nobody is left to hear of a failure here
}

// Makes up to four attempts, tries 0 to 3, and sets lock_failed when the last one still finds
// swapped files. A dry run takes no lock and so skips the swap test.
bool SquishUpkeepFiles::Open(const std::string& base_path, RepairReport& report) {
  for (int tries = 0;; ++tries) {
    if (!OpenOnce(base_path, report)) return false;
    if (report.dry_run || support::StillTheBase(data_.name, {&data_, &index_file_})) return true;
    // A pack or purge swapped new files in while we waited for the lock:
    // the files open here are the old ones.
    static_cast<void>(Close());
    if (tries == kReopenLimit) {
      report.lock_failed = true;
      return false;
    }
  }
}

bool SquishUpkeepFiles::OpenOnce(const std::string& base_path, RepairReport& report) {
  std::string base;
  if (!SquishBasePath(base_path, base)) {
    report.Refuse("no base can be named by " + base_path);
    return false;
  }
  const dos::BaseSpelling found = dos::FindBaseSpelling(base, kSquishDataExt);
  const std::string data_name = dos::BaseFileName(found.base, found.extension, kSquishDataExt);
  const std::string index_name = dos::BaseFileName(found.base, found.extension, kSquishIndexExt);
  // A swap a killed pack began is finished first (as every opener does).
  static_cast<void>(support::FinishInterruptedSwap({data_name, index_name}));
  const uint8_t mode =
      report.dry_run ? support::kOpenReadOnlyDenyNone : support::kOpenReadWriteDenyNone;
  if (const uint16_t code = support::OpenRecordFile(data_, data_name, mode, 1); code != 0) {
    report.Refuse("the data file " + data_name + " cannot be opened (code " + Num(code) + ")");
    return false;
  }
  if (!report.dry_run) {
    if (support::LockRangeRetry(data_, 0, 1) != 0) {
      report.lock_failed = true;
      return false;
    }
    // Set only once the lock is held, so that Close after an earlier failure does not release a
    // range it never took.
    locked_ = true;
  }
  if (const uint16_t code = support::OpenRecordFile(index_file_, index_name, mode, 1); code != 0) {
    report.Refuse("the index file " + index_name + " cannot be opened (code " + Num(code) +
                  "); only its messages' frames are left to tell what it held");
    return false;
  }
  uint8_t bytes[kSquishMaxHeaderLength] = {};
  uint16_t got = 0;
  uint16_t code = ReadRecordsAt(data_, 0, bytes, kSquishBaseHeaderSize, got);
  if (code == 0) code = support::FileBytes(data_, data_size_);
  if (code != 0 || got < kSquishBaseHeaderSize) {
    report.Refuse("the data file holds no whole base header");
    return false;
  }
  DecodeSquishBaseHeader(bytes, header);
  // A stored 0 is replaced only in len_ and sz_; header keeps it as decoded. With the start
  // values, two zeros give 256 and 28.
  len_ = header.len == 0 ? SquishHeaderLengthInForce() : header.len;
  sz_ = header.sz_sqhdr == 0 ? SquishFrameHeaderSizeInForce() : header.sz_sqhdr;
  // An end_frame past the end of the data file is let through here; ReadFrame limits itself to the
  // smaller of the two.
  if (len_ < kSquishBaseHeaderSize || len_ > kSquishMaxHeaderLength ||
      sz_ < kSquishFrameHeaderSize || header.end_frame < len_ ||
      static_cast<uint32_t>(len_) > data_size_) {
    report.Refuse("the base header's lengths (len " + Num(len_) + ", sz_sqhdr " + Num(sz_) +
                  ", end_frame " + Num(header.end_frame) + ") are not those of a Squish base");
    return false;
  }
  uint32_t index_bytes = 0;
  code = support::FileBytes(index_file_, index_bytes);
  if (code != 0) {
    report.code = code;
    return false;
  }
  // The division drops a partial entry at the end: 30 bytes of 12-byte entries count as 2.
  const size_t count = index_bytes / kSquishIndexEntrySize;
  index.resize(count);
  std::vector<uint8_t> block(kIndexBlock * kSquishIndexEntrySize);
  for (size_t first = 0; first < count; first += kIndexBlock) {
    const size_t n = std::min(kIndexBlock, count - first);
    // The byte count must fit 16 bits: a full block is 4096 * 12 = 49152. An index of 5000 entries
    // is read as 4096 and then 904.
    code = ReadRecordsAt(index_file_, static_cast<uint32_t>(first * kSquishIndexEntrySize),
                         block.data(), static_cast<uint16_t>(n * kSquishIndexEntrySize), got);
    if (code == 0 && got < n * kSquishIndexEntrySize) code = dos::kReadFault;
    if (code != 0) {
      report.code = code;
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      DecodeSquishIndexEntry(block.data() + i * kSquishIndexEntrySize, index[first + i]);
    }
  }
  return true;
}

// False with code 0 means no such frame stands here; false with a code means the read failed. The
// frame may be partly filled on false, so use it only on true.
bool SquishUpkeepFiles::ReadFrame(int32_t ofs, uint16_t type, SquishFrame& frame, uint16_t& code) {
  code = 0;
  const int64_t end = std::min<int64_t>(header.end_frame, data_size_);
  // The sum is taken in 64 bits so a wild offset cannot overflow. With end 1000 and sz_ 28, offset
  // 972 still passes and 973 does not.
  if (ofs < len_ || int64_t{ofs} + sz_ > end) return false;
  uint8_t bytes[kSquishMessageHeaderSize];
  uint16_t got = 0;
  // Only the known fields are read, even when sz_ is larger; the body still begins sz_ bytes after
  // ofs.
  code = ReadRecordsAt(data_, static_cast<uint32_t>(ofs), bytes, kSquishFrameHeaderSize, got);
  if (code != 0 || got < kSquishFrameHeaderSize) return false;
  DecodeSquishFrameHeader(bytes, frame.header);
  const SquishFrameHeader& fh = frame.header;
  if (fh.id != kSquishFrameId || fh.frame_type != type || fh.frame_length < 0 ||
      int64_t{ofs} + sz_ + fh.frame_length > end) {
    return false;
  }
  if (type != kSquishMessageFrame) return true;
  // msg_length covers message header, control information and text: with a 238-byte header and
  // clen 10 it must be at least 248. Any excess of frame_length is slack.
  if (fh.clen < 0 || fh.msg_length < kSquishMessageHeaderSize + int64_t{fh.clen} ||
      fh.msg_length > fh.frame_length) {
    return false;
  }
  code =
      ReadRecordsAt(data_, static_cast<uint32_t>(ofs) + sz_, bytes, kSquishMessageHeaderSize, got);
  if (code != 0 || got < kSquishMessageHeaderSize) return false;
  DecodeSquishMessageHeader(bytes, frame.message);
  return true;
}

// Needs a message frame that ReadFrame accepted, or the unsigned subtraction would wrap. For
// msg_length 300 and limit 100 it asks for 300 - 238 = 62 bytes. One read fetches at most 65535,
// and text is cut to what arrived.
uint16_t SquishUpkeepFiles::ReadKludgeArea(int32_t ofs, const SquishFrame& frame, uint32_t limit,
                                           std::string& text) {
  const uint32_t size = std::min<uint32_t>(
      static_cast<uint32_t>(frame.header.msg_length) - kSquishMessageHeaderSize, limit);
  text.assign(size, '\0');
  uint16_t got = 0;
  const uint16_t code =
      ReadRecordsAt(data_, static_cast<uint32_t>(ofs) + sz_ + kSquishMessageHeaderSize, text.data(),
                    static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF)), got);
  text.resize(got);
  return code;
}

// Overwrites bytes 4 to 11 of the frame header, leaving the id before them and the lengths after
// them alone. The offset is not checked here.
uint16_t SquishUpkeepFiles::WriteLinks(int32_t ofs, int32_t next, int32_t prev) {
  uint8_t bytes[8];
  support::EncodeFixedInt32(bytes, next);
  support::EncodeFixedInt32(bytes + 4, prev);
  return WriteRecordsAt(data_, static_cast<uint32_t>(ofs) + 4, bytes, sizeof bytes);
}

uint16_t SquishUpkeepFiles::WriteReplyLinks(int32_t ofs, const SquishMessageHeader& message) {
  // replyto at 174, then the nine replies: 40 bytes.
  constexpr uint32_t kLinksOffset = 174;
  constexpr uint32_t kLinksSize = 40;
  uint8_t bytes[kSquishMessageHeaderSize];
  EncodeSquishMessageHeader(message, bytes);
  // For a frame at 256 with sz_ 28 the write starts at 256 + 28 + 174 = 458.
  return WriteRecordsAt(data_, static_cast<uint32_t>(ofs) + sz_ + kLinksOffset,
                        bytes + kLinksOffset, kLinksSize);
}

// Entries go to their own positions in the file, so entry 5000 lands at byte 60000. The range must
// lie within index. A failed block ends the loop with the earlier blocks already written, and a
// file longer than the range is not shortened.
uint16_t SquishUpkeepFiles::WriteIndex(size_t first, size_t count) {
  std::vector<uint8_t> block(kIndexBlock * kSquishIndexEntrySize);
  for (size_t at = first; at < first + count; at += kIndexBlock) {
    const size_t n = std::min(kIndexBlock, first + count - at);
    for (size_t i = 0; i < n; ++i) {
      EncodeSquishIndexEntry(index[at + i], block.data() + i * kSquishIndexEntrySize);
    }
    const uint16_t code =
        WriteRecordsAt(index_file_, static_cast<uint32_t>(at * kSquishIndexEntrySize), block.data(),
                       static_cast<uint16_t>(n * kSquishIndexEntrySize));
    if (code != 0) return code;
  }
  return 0;
}

// Shortens the file only; the index vector keeps its size, so the caller resizes it to match.
uint16_t SquishUpkeepFiles::CutIndex(size_t entries) {
  return support::TruncateBytes(index_file_,
                                static_cast<uint32_t>(entries * kSquishIndexEntrySize));
}

uint16_t SquishUpkeepFiles::WriteBaseHeader() {
  // The first 256 bytes; a longer header's bytes after them stay as they are.
  uint8_t bytes[kSquishBaseHeaderSize];
  EncodeSquishBaseHeader(header, bytes);
  return WriteRecordsAt(data_, 0, bytes, kSquishBaseHeaderSize);
}

// Also runs after a failed open, from Open's caller or the destructor. The lock is released while
// the data file is still open, and locked_ is cleared even if that fails, so a second call does
// not unlock again. Both files are closed whatever happens, and the first failure is the one
// returned.
uint16_t SquishUpkeepFiles::Close() {
  uint16_t code = 0;
  if (locked_) {
    code = support::UnlockRange(data_, 0, 1);
    locked_ = false;
  }
  for (support::BinaryFile* file : {&data_, &index_file_}) {
    const uint16_t closed = support::CloseBinaryFile(*file);
    if (code == 0) code = closed;
  }
  return code;
}

}  // namespace msgbase
