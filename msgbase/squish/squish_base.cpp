// The Squish base object: its path, creation, opening and closing, the base
// header and index files, and the lock on byte 0 of the data file.
#include <algorithm>
#include <cstring>
#include <new>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_path.h"
#include "msgbase/squish/squish_sizes.h"
#include "platform/dos_file.h"
#include "support/text.h"

namespace {

// Index records moved per read or write call (the file layer counts in
// 16-bit record counts).
constexpr uint32_t kIndexChunk = 4096;
constexpr uint32_t kSpareIndexEntries = 100;

uint32_t index_limit_for_tests = 0;

}  // namespace

void SquishMessageBase::LimitIndexTableForTests(uint32_t max_entries) {
  index_limit_for_tests = max_entries;
}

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
  return base_path_ + extension;
}

void SquishMessageBase::SetBasePath(const std::string& path) {
  path_ok_ = SquishBasePath(path, base_path_);
}

bool SquishMessageBase::BaseExists() { return path_ok_ && FileExists(FileName(".SQD")); }

uint16_t SquishMessageBase::CreateBase(uint16_t max_msgs, uint16_t keep_days) {
  if (data_open_) return kSquishBaseIsOpen;
  if (!path_ok_) return 3;
  size_t sep = base_path_.find_last_of("\\/");
  std::string directory =
      (sep == std::string::npos) ? std::string() : base_path_.substr(0, sep + 1);
  if (!directory.empty()) CreateDirPath(directory);  // a missing directory shows below

  SquishBaseHeader h;
  h.len = kSquishBaseHeaderSize;
  h.sz_sqhdr = SquishFrameHeaderSizeInForce();
  h.uid = 1;
  h.num_msg = 0;
  TextToFixed(base_path_, 78, h.base);
  h.max_msg = max_msgs;
  h.keep_days = keep_days;
  h.end_frame = kSquishBaseHeaderSize;
  uint8_t bytes[kSquishBaseHeaderSize];
  EncodeSquishBaseHeader(h, bytes);

  // Index and last-read files first, created empty when missing and left as
  // they are otherwise: whoever sees the data file finds them too.
  WriteFileHead(FileName(".SQI"), bytes, 0);  // a failure shows when the base is opened
  WriteFileHead(FileName(".SQL"), bytes, 0);  // last-read values are created on demand

  // The data file appears whole or not at all, and never over a base that
  // another node created meanwhile: written under a unique name, then
  // renamed, which never replaces an existing name.
  std::string temp_name;
  dos::Handle handle = dos::kNoHandle;
  uint16_t code =
      dos::CreateUniqueFile(directory.empty() ? std::string(".") : directory, temp_name, handle);
  if (code != 0) return code;
  code = dos::WriteFile(handle, bytes, kSquishBaseHeaderSize);
  uint16_t close_code = dos::CloseFile(handle);
  if (code == 0) code = close_code;
  if (code == 0) {
    code = dos::RenameFile(temp_name, FileName(".SQD"));
    // Another node created the base first: theirs stands, and it is a base.
    if (code == 5 && FileExists(FileName(".SQD"))) code = 0;
  }
  // Only our own temporary name is removed; one left behind harms no base.
  if (FileExists(temp_name)) static_cast<void>(dos::DeleteFile(temp_name));
  return code;
}

uint16_t SquishMessageBase::OpenBase() {
  if (!path_ok_) return 3;
  if (OpenIndexFile() != 0) return kSquishNoIndexFile;
  uint16_t result = OpenDataFile();
  LoadIndex();  // a missing table shows as 999 when the base is written
  return result;
}

uint16_t SquishMessageBase::CloseBase() {
  CloseDataFile();
  CloseIndexFile();
  locked_ = false;  // closing the data file gave the lock up
  return 0;
}

uint16_t SquishMessageBase::OpenIndexFile() {
  if (index_open_) return 0;
  if (!AssignFileName(index_file_, FileName(".SQI"))) return LastFileError;
  FileOpenMode = kOpenReadWriteDenyNone;
  if (!OpenFileRetry(index_file_, kSquishIndexEntrySize)) return LastFileError;
  index_open_ = true;
  return 0;
}

uint16_t SquishMessageBase::OpenDataFile() {
  if (data_open_) return 0;
  if (!AssignFileName(data_, FileName(".SQD"))) return LastFileError;
  FileOpenMode = kOpenReadWriteDenyNone;
  if (!OpenFileRetry(data_, 1)) return LastFileError;
  data_open_ = true;
  uint16_t code = 0;
  uint8_t len_bytes[2] = {};
  uint16_t got = 0;
  const bool positioned = SeekFile(data_, 0);
  if (positioned && !ReadBlockRetry(data_, len_bytes, 2, got)) {
    code = LastFileError;
  } else if (got < 2) {
    code = 100;  // not positioned (got stays 0), or not even a header length: no base
  }
  if (code == 0) {
    uint16_t len = static_cast<uint16_t>(len_bytes[0] | (len_bytes[1] << 8));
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
  if (data_open_) CloseBinaryFile(data_);  // a failed close leaves nothing to do
  data_open_ = false;
  locked_ = false;
}

void SquishMessageBase::CloseIndexFile() {
  if (index_open_) CloseBinaryFile(index_file_);  // as for the data file
  index_open_ = false;
}

uint16_t SquishMessageBase::ReadBaseHeader() {
  if (!SeekFile(data_, 0)) return SetStatus(LastFileError != 0 ? LastFileError : 100);
  uint8_t bytes[kSquishMaxHeaderLength];
  uint16_t got = 0;
  if (!ReadBlockRetry(data_, bytes, header_length_, got)) return SetStatus(LastFileError);
  if (got < header_length_) return SetStatus(100);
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
  if (!SeekFile(data_, 0)) return SetStatus(LastFileError != 0 ? LastFileError : 101);
  if (!WriteBlockRetry(data_, raw_header_, header_length_)) return SetStatus(LastFileError);
  return 0;
}

int32_t SquishMessageBase::GetFirstFrameOfs() { return header_.begin_frame; }
int32_t SquishMessageBase::GetHighWater() { return header_.high_water; }

// Memory for a table of capacity entries and an eighth more (within the
// limit of 32-bit file offsets).
static uint32_t RoomFor(uint32_t capacity) {
  const uint64_t room = uint64_t{capacity} + capacity / 8;
  const uint64_t most = 0x7FFFFFFFu / kSquishIndexEntrySize;
  return static_cast<uint32_t>(room < most ? room : std::max<uint64_t>(capacity, most));
}

// Every lock reads the index into a table of this size: the memory of the
// last table is used again when it is large enough (a fresh allocation of a
// large table costs its page faults on every save), cleared as a new one.
bool SquishMessageBase::AllocateIndexTable(uint32_t capacity) {
  index_capacity_ = 0;
  index_entries_ = 0;
  index_unchanged_ = 0;
  bool ok = capacity <= 0x7FFFFFFFu / kSquishIndexEntrySize &&
            (index_limit_for_tests == 0 || capacity <= index_limit_for_tests);
  if (ok && index_ && index_allocated_ >= capacity) {
    std::fill_n(index_.get(), capacity, SquishIndexEntry{});
    index_capacity_ = capacity;
    return true;
  }
  index_.reset();
  index_allocated_ = 0;
  if (!ok) return false;
  // Room to spare, as each save makes the next lock's table one entry larger.
  const uint32_t room = RoomFor(capacity);
  index_.reset(new (std::nothrow) SquishIndexEntry[room]);
  if (!index_) return false;
  index_capacity_ = capacity;
  index_allocated_ = room;
  return true;
}

bool SquishMessageBase::GrowIndexTable(uint32_t capacity) {
  if (capacity <= index_capacity_) return true;
  if (capacity > 0x7FFFFFFFu / kSquishIndexEntrySize) return false;
  if (index_limit_for_tests != 0 && capacity > index_limit_for_tests) return false;
  if (index_ && index_allocated_ >= capacity) {
    // The entries past the meaningful ones as a new table has them.
    std::fill(index_.get() + index_entries_, index_.get() + capacity, SquishIndexEntry{});
    index_capacity_ = capacity;
    return true;
  }
  const uint32_t room = RoomFor(capacity);
  std::unique_ptr<SquishIndexEntry[]> bigger(new (std::nothrow) SquishIndexEntry[room]);
  if (!bigger) return false;
  std::copy_n(index_.get(), index_entries_, bigger.get());
  index_ = std::move(bigger);
  index_capacity_ = capacity;
  index_allocated_ = room;
  return true;
}

// Room for the whole file and 100 more; the table is never capped, so a
// base of any size is read and written whole.
uint16_t SquishMessageBase::LoadIndex() {
  index_capacity_ = 0;
  index_entries_ = 0;
  index_unchanged_ = 0;
  uint32_t size = 0;
  if (!index_open_ || dos::FileSize(index_file_.handle, size) != 0) size = 0;
  uint32_t records = size / kSquishIndexEntrySize;
  if (!AllocateIndexTable(records + kSpareIndexEntries)) return SetStatus(kSquishNoIndexTable);
  if (!SeekFile(index_file_, 0)) return SetStatus(kSquishIndexSeekFailed);
  uint8_t chunk[kIndexChunk * kSquishIndexEntrySize];
  uint32_t done = 0;
  while (done < index_capacity_) {
    uint32_t want = index_capacity_ - done;
    if (want > kIndexChunk) want = kIndexChunk;
    uint16_t got = 0;
    if (!ReadBlockRetry(index_file_, chunk, static_cast<uint16_t>(want), got)) {
      return SetStatus(LastFileError);
    }
    for (uint16_t i = 0; i < got; ++i) {
      DecodeSquishIndexEntry(chunk + size_t{i} * kSquishIndexEntrySize, index_[done + i]);
    }
    done += got;
    index_entries_ = static_cast<int32_t>(done);
    if (got < want) break;  // the end of the file
  }
  index_unchanged_ = index_entries_;  // every entry as the file holds it
  return 0;
}

uint16_t SquishMessageBase::WriteIndexEntries(int32_t first) {
  if (!index_) return SetStatus(kSquishNoIndexTable);
  // num_msg entries must all be known; a header counting more than the
  // index holds is not written over the index.
  if (header_.num_msg < 0 || header_.num_msg > index_entries_) return SetStatus(kSquishDamaged);
  uint32_t total = static_cast<uint32_t>(header_.num_msg);
  uint32_t done = first < 0 ? 0 : static_cast<uint32_t>(first);
  if (done >= total) return 0;  // the file holds every entry already
  if (!SeekFile(index_file_, done)) return SetStatus(kSquishIndexSeekFailed);
  uint8_t chunk[kIndexChunk * kSquishIndexEntrySize];
  while (done < total) {
    uint32_t n = total - done;
    if (n > kIndexChunk) n = kIndexChunk;
    for (uint32_t i = 0; i < n; ++i) {
      EncodeSquishIndexEntry(index_[done + i], chunk + size_t{i} * kSquishIndexEntrySize);
    }
    if (!WriteBlockRetry(index_file_, chunk, static_cast<uint16_t>(n))) {
      return SetStatus(LastFileError);
    }
    done += n;
  }
  return 0;
}

uint16_t SquishMessageBase::CutIndexFile() {
  uint32_t size = static_cast<uint32_t>(header_.num_msg) * kSquishIndexEntrySize;
  return SetStatus(dos::TruncateFile(index_file_.handle, size));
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
  // Only from the first entry changed since the index was read: the file
  // holds those before it already.
  if (code == 0) code = WriteIndexEntries(index_unchanged_);
  if (code == 0) code = WriteBaseHeader();
  if (code == 0) code = CutIndexFile();
  return code;
}

uint16_t SquishMessageBase::FlushAndUnlock() {
  uint16_t code = Flush();
  UnlockRange(data_, 0, 1);  // closing the file would release it in any case
  locked_ = false;
  return code;
}

bool SquishMessageBase::LockBase() {
  if (locked_) return true;
  locked_ = LockRangeRetry(data_, 0, 1) == 0;
  // What other nodes last wrote, whether or not the lock was had.
  reread_code_ = ReadBaseHeader();
  uint16_t index_code = LoadIndex();
  if (reread_code_ == 0) reread_code_ = index_code;
  free_cache_loaded_ = false;
  dirty_ = false;
  return locked_;
}

bool SquishMessageBase::UnlockBase() {
  if (!locked_) return false;
  return FlushAndUnlock() == 0;
}

// Two equal entries at the end are what a delete stopped between writing
// the index and the header leaves (the last entry moved down, its old place
// not yet cut off): one message, counted once.
int32_t SquishMessageBase::MessageCount() const {
  if (header_.num_msg <= 0) return 0;
  int32_t n = header_.num_msg < index_entries_ ? header_.num_msg : index_entries_;
  while (n >= 2 && IndexEntry(n - 1).ofs == IndexEntry(n - 2).ofs &&
         IndexEntry(n - 1).umsgid == IndexEntry(n - 2).umsgid) {
    --n;
  }
  return n;
}

int32_t SquishMessageBase::GetCurrentFrameOfs() {
  if (position_ < 1 || position_ > MessageCount()) return -1;
  return IndexEntry(position_ - 1).ofs;
}

uint32_t SquishMessageBase::GetCurrentHash() {
  if (position_ < 1 || position_ > MessageCount()) return 0;
  return IndexEntry(position_ - 1).hash;
}

int32_t SquishMessageBase::GetHighestUmsgid() {
  int32_t highest = 0;
  const int32_t count = MessageCount();  // it walks back over the end each time
  for (int32_t i = 0; i < count; ++i) {
    if (IndexEntry(i).umsgid > highest) highest = IndexEntry(i).umsgid;
  }
  return highest;
}

void SquishMessageBase::BeginUndo() {
  undo_count_ = 0;
  undo_header_ = header_;
  undo_index_entries_ = index_entries_;
  undo_ok_ = false;
  undo_on_ = false;
  // Without a copy of the index nothing can be put back: the save goes on as
  // it would without an undo.
  if (reread_code_ != 0 || !index_ || index_entries_ < 0) return;
  uint32_t entries = static_cast<uint32_t>(index_entries_);
  // The copy's memory serves the next save too when it is large enough.
  if (!undo_index_ || undo_allocated_ < entries) {
    undo_allocated_ = 0;
    const uint32_t room = std::max<uint32_t>(index_allocated_, entries > 0 ? entries : 1);
    undo_index_.reset(new (std::nothrow) SquishIndexEntry[room]);
    if (!undo_index_) return;
    undo_allocated_ = room;
  }
  std::copy_n(index_.get(), entries, undo_index_.get());
  undo_ok_ = true;
  undo_on_ = true;
}

// True when the header at offset still needs its first state kept.
bool SquishMessageBase::UndoWantsFrame(int32_t offset) {
  if (!undo_on_ || !undo_ok_) return false;
  for (int i = 0; i < undo_count_; ++i) {
    if (undo_frames_[i].offset == offset) return false;  // the first state counts
  }
  if (undo_count_ == kUndoFrames) {
    undo_ok_ = false;  // more than any save changes: it goes on without an undo
    return false;
  }
  return true;
}

// Only for a header that no write of this save has touched yet: one that
// was written is kept already, and this call leaves it so.
void SquishMessageBase::NoteFrameHeader(int32_t offset, const SquishFrameHeader& header) {
  if (offset < 0 || !UndoWantsFrame(offset)) return;
  SavedFrameHeader& saved = undo_frames_[undo_count_];
  EncodeSquishFrameHeader(header, saved.bytes);  // the 28 bytes as read
  saved.offset = offset;
  saved.existed = true;
  ++undo_count_;
}

uint16_t SquishMessageBase::RememberFrameHeader(int32_t offset) {
  if (!UndoWantsFrame(offset)) return 0;
  // A header that cannot be read now is a data file in trouble: the write
  // that was to follow does not happen.
  if (offset < 0 || !SeekFile(data_, static_cast<uint32_t>(offset))) return SetStatus(101);
  SavedFrameHeader& saved = undo_frames_[undo_count_];
  uint16_t got = 0;
  if (!ReadBlockRetry(data_, saved.bytes, kSquishFrameHeaderSize, got)) {
    return SetStatus(LastFileError != 0 ? LastFileError : 100);
  }
  saved.offset = offset;
  // A frame appended at the end of the data file had no header before.
  saved.existed = got == kSquishFrameHeaderSize;
  ++undo_count_;
  return 0;
}

uint16_t SquishMessageBase::Undo() {
  undo_on_ = false;
  if (!undo_ok_) return 0;  // the next save works on what is left, as it can
  undo_ok_ = false;
  uint16_t code = 0;
  // Newest first, so that a frame changed twice ends as it was.
  for (int i = undo_count_ - 1; i >= 0 && code == 0; --i) {
    const SavedFrameHeader& saved = undo_frames_[i];
    if (!saved.existed) continue;
    if (!SeekFile(data_, static_cast<uint32_t>(saved.offset)) ||
        !WriteBlockRetry(data_, saved.bytes, kSquishFrameHeaderSize)) {
      code = SetStatus(LastFileError != 0 ? LastFileError : 101);
    }
  }
  header_ = undo_header_;
  std::copy_n(undo_index_.get(), undo_index_entries_, index_.get());
  index_entries_ = undo_index_entries_;
  free_cache_loaded_ = false;  // the cache may name frames the save took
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
