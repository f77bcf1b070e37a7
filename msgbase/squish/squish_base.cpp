// The Squish base object: its path, creation, opening and closing, the base
// header and index files, and the lock on byte 0 of the data file.
#include <algorithm>
#include <cstring>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_path.h"
#include "msgbase/squish/squish_sizes.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "support/base_swap.h"
#include "support/binary_file.h"
#include "support/little_endian.h"
#include "support/new_base_files.h"
#include "support/text.h"

using support::SeekRecord;

namespace msgbase {

SquishMessageBase::SquishMessageBase() = default;

SquishMessageBase::~SquishMessageBase() {
  if (data_open_) CloseDataFile();
  if (index_open_) CloseIndexFile();
}

uint16_t SquishMessageBase::SetStatus(uint16_t code) {
  if (code != 0) status_ = code;
  return code;
}

std::string SquishMessageBase::FileName(const char* extension) const {
  return dos::BaseFileName(base_path_, disk_extension_, extension);
}

void SquishMessageBase::SetBasePath(const std::string& path) {
  path_ok_ = SquishBasePath(path, base_path_);
  disk_extension_.clear();
  if (!path_ok_) return;
  // A base that another tool spelled otherwise (USERS.sqd) is this base:
  // found before one is made beside it.
  const dos::BaseSpelling found = dos::FindBaseSpelling(base_path_, kSquishDataExt);
  base_path_ = found.base;
  disk_extension_ = found.extension;
}

uint16_t SquishMessageBase::FinishSwap() {
  return support::FinishInterruptedSwap({FileName(kSquishDataExt), FileName(kSquishIndexExt)});
}

bool SquishMessageBase::BaseExists() {
  if (!path_ok_) return false;
  // A pack cut off between its renames leaves the data file under another
  // name for a moment: finished first, so the base is never taken for missing.
  static_cast<void>(FinishSwap());  // a swap this process cannot finish shows when writing
  return support::FileExists(FileName(kSquishDataExt));
}

uint8_t SquishMessageBase::OpenMode() const {
  // A base this process may only read is opened for reading: every read
  // works, and a write fails at the lock.
  return dos::CheckWriteAccess(FileName(kSquishDataExt)) == dos::kAccessDenied
             ? support::kOpenReadOnlyDenyNone
             : support::kOpenReadWriteDenyNone;
}

uint16_t SquishMessageBase::CreateBase(uint16_t max_msgs, uint16_t keep_days) {
  if (data_open_) return kSquishBaseIsOpen;
  if (!path_ok_) return dos::kPathNotFound;

  SquishBaseHeader h;
  h.len = kSquishBaseHeaderSize;
  h.sz_sqhdr = SquishFrameHeaderSizeInForce();
  h.uid = 1;
  h.num_msg = 0;
  support::TextToFixed(base_path_, 78, h.base);
  h.max_msg = max_msgs;
  h.keep_days = keep_days;
  h.end_frame = kSquishBaseHeaderSize;
  uint8_t bytes[kSquishBaseHeaderSize];
  EncodeSquishBaseHeader(h, bytes);
  // The data file is the one whose presence says that the base exists. An
  // index file that could not be made shows when the base is opened;
  // last-read values are made on demand.
  return support::CreateBaseFiles(base_path_, {kSquishIndexExt, kSquishLastReadExt},
                                  support::SideFiles::kMadeWhenPossible, kSquishDataExt, bytes,
                                  kSquishBaseHeaderSize);
}

uint16_t SquishMessageBase::OpenBase() {
  if (!path_ok_) return dos::kPathNotFound;
  static_cast<void>(FinishSwap());  // as in BaseExists
  if (OpenIndexFile() != 0 && (MakeIndexOfNewBase() != 0 || OpenIndexFile() != 0)) {
    return kSquishNoIndexFile;
  }
  uint16_t result = OpenDataFile();
  LoadIndex();  // a missing table shows as 999 when the base is written
  if (result == 0) JudgeTornTail();
  return result;
}

// A cut while the base was being made can keep its data file and lose the
// index file's name (the names reach the disk in any order). A data file
// whose header counts no message is such a base: its empty index is made
// again (never over one another node made meanwhile). A data file that
// counts messages without an index is a damaged base, and stays one.
uint16_t SquishMessageBase::MakeIndexOfNewBase() {
  uint8_t head[kSquishBaseHeaderSize] = {};
  if (support::ReadFileHead(FileName(kSquishDataExt), head, sizeof head) != 0) {
    return kSquishNoIndexFile;
  }
  SquishBaseHeader h;
  DecodeSquishBaseHeader(head, h);
  if (h.num_msg != 0) return kSquishNoIndexFile;
  dos::Handle handle = dos::kNoHandle;
  uint16_t code = dos::CreateNewFile(FileName(kSquishIndexExt), handle);
  if (code == dos::kAccessDenied) return 0;  // there now
  if (code == 0) code = dos::CloseFile(handle);
  return code;
}

uint16_t SquishMessageBase::CloseBase() {
  CloseDataFile();
  CloseIndexFile();
  locked_ = false;  // closing the data file gave the lock up
  return 0;
}

uint16_t SquishMessageBase::OpenIndexFile() {
  if (index_open_) return 0;
  uint16_t code = support::OpenRecordFile(index_file_, FileName(kSquishIndexExt), OpenMode(),
                                          kSquishIndexEntrySize);
  if (code != 0) return code;
  index_open_ = true;
  return 0;
}

uint16_t SquishMessageBase::OpenDataFile() {
  if (data_open_) return 0;
  uint16_t code = support::OpenRecordFile(data_, FileName(kSquishDataExt), OpenMode(), 1);
  if (code != 0) return code;
  data_open_ = true;
  uint8_t len_bytes[2] = {};
  uint16_t got = 0;
  if (SeekRecord(data_, 0) != 0) {
    code = dos::kReadFault;  // not positioned: no base
  } else {
    code = support::ReadRecords(data_, len_bytes, 2, got);
    if (code == 0 && got < 2) code = dos::kReadFault;  // not even a header length: no base
  }
  if (code == 0) {
    uint16_t len = support::DecodeFixed16(len_bytes);
    if (len == 0) len = SquishHeaderLengthInForce();
    // A header shorter than the fields it must hold would have us write
    // frames over it.
    if (len > kSquishMaxHeaderLength || len < kSquishBaseHeaderSize) {
      code = kSquishBadHeader;
    } else {
      SetSquishHeaderLengthInForce(len);
      header_length_ = len;
      code = ReadBaseHeader();
      if (code == 0 && frame_header_size_ < kSquishFrameHeaderSize) code = kSquishBadHeader;
    }
  }
  // A base we cannot use is not left half open, so a second OpenBase cannot
  // answer 0 for it.
  if (code != 0) CloseDataFile();
  return code;
}

void SquishMessageBase::CloseDataFile() {
  if (data_open_) support::CloseBinaryFile(data_);  // a failed close leaves nothing to do
  data_open_ = false;
  locked_ = false;
}

void SquishMessageBase::CloseIndexFile() {
  if (index_open_) support::CloseBinaryFile(index_file_);  // as for the data file
  index_open_ = false;
}

uint16_t SquishMessageBase::ReadBaseHeader() {
  if (SeekRecord(data_, 0) != 0) return SetStatus(dos::kReadFault);
  uint8_t bytes[kSquishMaxHeaderLength];
  uint16_t got = 0;
  if (uint16_t code = support::ReadRecords(data_, bytes, header_length_, got); code != 0) {
    return SetStatus(code);
  }
  if (got < header_length_) return SetStatus(dos::kReadFault);
  // Only a whole header replaces the copy: the caller goes on with the last
  // good one.
  std::memcpy(raw_header_, bytes, header_length_);
  DecodeSquishBaseHeader(raw_header_, header_);
  if (header_.sz_sqhdr == 0) header_.sz_sqhdr = SquishFrameHeaderSizeInForce();
  SetSquishFrameHeaderSizeInForce(header_.sz_sqhdr);
  frame_header_size_ = header_.sz_sqhdr;
  return 0;
}

uint16_t SquishMessageBase::WriteBaseHeader() {
  // Bytes after the 256 we know travel back as they were read.
  EncodeSquishBaseHeader(header_, raw_header_);
  if (SeekRecord(data_, 0) != 0) return SetStatus(dos::kWriteFault);
  return SetStatus(support::WriteRecords(data_, raw_header_, header_length_));
}

int32_t SquishMessageBase::GetFirstFrameOfs() { return header_.begin_frame; }
int32_t SquishMessageBase::GetHighWater() { return header_.high_water; }

// Room for the whole file and 100 more; the table is never capped, so a
// base of any size is read and written whole.
uint16_t SquishMessageBase::LoadIndex() {
  readable_ = -1;  // judged again for these entries
  uint32_t size = 0;
  const bool sized = index_open_ && dos::FileSize(index_file_.handle, size) == 0;
  return SetStatus(index_.Load(index_file_, sized ? int64_t{size} : -1));
}

uint16_t SquishMessageBase::WriteIndexEntries(int32_t first) {
  if (!index_.has_table()) return SetStatus(kSquishNoIndexTable);
  // num_msg entries must all be known; a header counting more than the
  // index holds is not written over the index.
  if (header_.num_msg < 0 || header_.num_msg > index_.count()) return SetStatus(kSquishDamaged);
  if (first < 0) first = 0;
  if (first >= header_.num_msg) return 0;  // the file holds every entry already
  if (SeekRecord(index_file_, static_cast<uint32_t>(first)) != 0) {
    return SetStatus(kSquishIndexSeekFailed);
  }
  return SetStatus(index_.WriteTo(index_file_, first, header_.num_msg));
}

uint16_t SquishMessageBase::CutIndexFile() {
  return SetStatus(index_.CutFile(index_file_, header_.num_msg));
}

// Over the old index in place, then cut to its length: at no moment is the
// index file emptier than the header says.
uint16_t SquishMessageBase::WriteIndex() {
  uint16_t code = WriteIndexEntries();
  if (code == 0) code = CutIndexFile();
  return code;
}

// The index over the old one in place, then the header, then the index cut
// to its length: at every moment the index file holds at least the entries
// the header on disk counts, so a program stopped anywhere leaves every
// counted message reachable. (Cut before the header, a delete stopped
// between the two would leave a header counting one entry the index no
// longer holds.) When the entries could not be written the old header stays.
uint16_t SquishMessageBase::Flush() {
  // Copies that could not be re-read under the lock may be stale: writing
  // them back would undo what another node wrote.
  uint16_t code = reread_code_;
  // Nothing changed under the lock: the files hold it already.
  if (code == 0 && !dirty_) return 0;
  // Where the caller asks for durability, what the data file got under the
  // lock (the frame, its link) is on the disk before an index entry or the
  // header can point at it: after a cut, a message the index and the header
  // both count is whole. The rest is the torn tail the next save repairs.
  if (code == 0 && data_written_ && dos::SyncBeforeNamingOn()) {
    code = dos::SyncFile(data_.handle);
    // A base made by this process: its files' names, before a header that
    // counts a message can lead to them.
    if (code == 0) code = dos::SyncDirectoryOf(FileName(kSquishDataExt));
    code = SetStatus(code);
    data_written_ = false;
  }
  // Only from the first entry changed since the index was read: the file
  // holds those before it already.
  if (code == 0) code = WriteIndexEntries(index_.unchanged());
  if (code == 0) code = WriteBaseHeader();
  if (code == 0) code = CutIndexFile();
  return code;
}

uint16_t SquishMessageBase::FlushAndUnlock() { return ReleaseLock(Flush()); }

uint16_t SquishMessageBase::ReleaseLock(uint16_t code) {
  // A failed release (a sync that failed on a shared file system) means that
  // what was written under the lock may not have reached the server.
  const uint16_t released = support::UnlockRange(data_, 0, 1);
  locked_ = false;
  return code != 0 ? code : SetStatus(released);
}

bool SquishMessageBase::LockBase() {
  if (locked_) return true;
  locked_ = support::LockRangeRetry(data_, 0, 1) == 0;
  // A pack or purge may have swapped new files in while we waited: the
  // files open here are then the old ones, and are opened again.
  for (int tries = 0; locked_ && !support::StillTheBase(data_.name, {&data_, &index_file_});
       ++tries) {
    support::UnlockRange(data_, 0, 1);
    CloseBase();
    locked_ = tries < kReopenLimit && OpenBase() == 0 && support::LockRangeRetry(data_, 0, 1) == 0;
  }
  tail_repaired_ = false;
  data_written_ = false;
  sized_bytes_ = -1;
  tail_frame_offset_ = -1;
  // What other nodes last wrote, whether or not the lock was had.
  reread_code_ = ReadBaseHeader();
  uint16_t index_code = LoadIndex();
  if (reread_code_ == 0) reread_code_ = index_code;
  free_cache_.MarkStale();
  dirty_ = false;
  return locked_;
}

bool SquishMessageBase::UnlockBase() {
  if (!locked_) return false;
  return FlushAndUnlock() == 0;
}

int32_t SquishMessageBase::MessageCount() const {
  const int32_t n = CountedEntries();
  return readable_ >= 0 && readable_ < n ? readable_ : n;
}

int32_t SquishMessageBase::GetCurrentFrameOfs() {
  if (position_ < 1 || position_ > MessageCount()) return -1;
  return index_[position_ - 1].ofs;
}

uint32_t SquishMessageBase::GetCurrentHash() {
  if (position_ < 1 || position_ > MessageCount()) return 0;
  return index_[position_ - 1].hash;
}

int32_t SquishMessageBase::GetHighestUmsgid() {
  return std::max(index_.HighestUmsgid(MessageCount()), 0);
}

uint16_t SquishMessageBase::Undo() {
  undo_.Stop();
  if (!undo_.can_put_back()) return 0;  // the next save works on what is left, as it can
  uint16_t code = SetStatus(undo_.PutBack(data_, header_, index_));
  free_cache_.MarkStale();  // the cache may name frames the save took
  position_ = 0;
  unreadable_ = false;
  header_ok_ = false;
  // Header and index back as the lock found them, over whatever the failed
  // save left (the same bytes where it had written nothing).
  dirty_ = true;
  if (code == 0) code = Flush();
  dirty_ = false;
  return code;
}

}  // namespace msgbase
