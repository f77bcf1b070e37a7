#include "msgbase/fido/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/dos_file.h"
#include "support/binary_file.h"
#include "support/file_access.h"

using support::CloseBinaryFile;
using support::kOpenReadWriteDenyNone;

namespace msgbase {

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

}  // namespace

std::unique_ptr<BufferedFile> BufferedFile::Make(uint16_t window_size) {
  std::unique_ptr<BufferedFile> file(new (std::nothrow) BufferedFile(window_size));
  if (!file || !file->HasWindow()) return nullptr;
  return file;
}

// A window of no bytes could never move forward, so it counts as not had.
BufferedFile::BufferedFile(uint16_t window_size)
    : window_(window_size > 0 ? new (std::nothrow) uint8_t[window_size] : nullptr),
      window_size_(window_size) {}

BufferedFile::~BufferedFile() {
  if (!open_) return;
  if (!BufferedFile::CloseBuffered()) {
    // Nobody is left to retry the write-out; the handle must not leak.
    (void)CloseBinaryFile(file_);  // the object goes either way
    open_ = false;
  }
}

void BufferedFile::CoverWindowTo(int32_t new_count) {
  if (new_count <= window_count_) return;
  // Bytes never read nor written: zero rather than what an earlier window left.
  std::memset(window_.get() + window_count_, 0, static_cast<size_t>(new_count - window_count_));
  window_count_ = static_cast<uint16_t>(new_count);
}

// Creates the missing file and keeps its handle, open for reading and
// writing: the file and mode that creating it empty and opening it again
// give, without the close, the reopen and their lookups. created stays false
// when the file appeared meanwhile or the create was refused (5), for the
// caller to go the long way; false only for a name that cannot be bound or
// another failure of the create.
bool BufferedFile::CreateKeptOpen(const std::string& name, bool& created) {
  created = false;
  uint16_t code = support::BindFileName(file_, name);
  if (code != 0) {
    last_code_ = code;
    return false;
  }
  dos::Handle handle = dos::kNoHandle;
  code = dos::CreateNewFile(name, handle);
  if (code == dos::kAccessDenied) return true;
  if (code != 0) {
    last_code_ = code;
    return false;
  }
  file_.handle = handle;
  file_.record_size = 1;
  file_.open = true;
  created = true;
  return true;
}

void BufferedFile::StartAt(bool opened, uint8_t mode) {
  writable_ = (mode & 0x07) != dos::kOpenRead;
  sole_writer_ = false;
  open_ = opened;
  position_ = 0;
  window_start_ = 0;
  window_count_ = 0;
  changed_ = false;
}

bool BufferedFile::OpenBuffered(const std::string& name, uint8_t mode) {
  bool ok = true;
  if (open_) ok = CloseBuffered();
  bool created = false;
  uint8_t open_mode = mode;
  if (ok && !support::FileExists(name)) {
    // A file this open makes is open for reading and writing, whatever
    // mode asked for.
    open_mode = kOpenReadWriteDenyNone;
    ok = CreateKeptOpen(name, created);
    if (!created && ok) {
      // Made by someone else meanwhile (or refused): the way that creates
      // it empty when still missing and opens it again, with its retries.
      uint16_t code = support::WriteFileHead(name, nullptr, 0);
      ok = code == 0;
      if (!ok) last_code_ = code;
    }
  }
  if (ok) {
    const uint16_t code = created ? 0 : support::OpenRecordFile(file_, name, open_mode, 1);
    ok = code == 0;
    if (!ok) last_code_ = code;
    StartAt(ok, open_mode);
    end_mark_ = BufferedLength();
  }
  return ok;
}

bool BufferedFile::OpenExistingBuffered(const std::string& name, uint8_t mode) {
  if (open_ && !CloseBuffered()) return false;
  const uint16_t code = support::OpenRecordFile(file_, name, mode, 1);
  const bool ok = code == 0;
  if (!ok) last_code_ = code;
  StartAt(ok, mode);
  if (!ok) return false;
  if ((mode & 0x07) == dos::kOpenWrite) {
    end_mark_ = BufferedLength();  // nothing to read into the window
    return true;
  }
  // The first window, read at once: a read that stops short of it has met
  // the end of the file, which tells its length without asking.
  uint16_t got = 0;  // stays 0 when the read fails: the next read tries again
  const bool read =
      support::ReadRecords(file_, window_.get(), static_cast<uint16_t>(window_size_), got) == 0;
  window_count_ = got;
  end_mark_ = read && got < window_size_ ? got : BufferedLength();
  return true;
}

bool BufferedFile::CreateUniqueBuffered(const std::string& directory, std::string& full_name) {
  full_name.clear();
  if (open_ && !CloseBuffered()) return false;
  std::string name;
  dos::Handle handle = dos::kNoHandle;
  const uint16_t code = dos::CreateUniqueFile(directory, name, handle);
  if (code != 0) {
    last_code_ = code;
    return false;
  }
  if (const uint16_t bound = support::BindFileName(file_, name); bound != 0) {
    // A name too long to bind: the file just made must not stay.
    last_code_ = bound;
    (void)dos::CloseFile(handle);  // the file goes next; its close does not matter
    (void)dos::DeleteFile(name);   // the failure is answered either way
    return false;
  }
  file_.handle = handle;
  file_.record_size = 1;
  file_.open = true;
  StartAt(true, kOpenReadWriteDenyNone);
  end_mark_ = 0;  // made empty just now, under a name nobody else knows
  sole_writer_ = true;
  full_name = name;
  return true;
}

bool BufferedFile::CreateUnnamedBuffered(const std::string& directory) {
  if (open_ && !CloseBuffered()) return false;
  dos::Handle handle = dos::kNoHandle;
  if (const uint16_t code = dos::CreateUnnamedFile(directory, handle); code != 0) {
    last_code_ = code;
    return false;
  }
  file_.handle = handle;
  file_.record_size = 1;
  file_.open = true;
  file_.bound = false;  // no name to open it again by
  StartAt(true, kOpenReadWriteDenyNone);
  end_mark_ = 0;
  sole_writer_ = true;
  return true;
}

uint16_t BufferedFile::LinkBuffered(const std::string& name) {
  if (!open_) {
    last_code_ = dos::kFileNotOpen;
    return last_code_;
  }
  if (changed_ && !FlushWindow()) return last_code_;
  const uint16_t linked = dos::LinkUnnamedFile(file_.handle, name);
  // A link answered as refused may have been made all the same (a network
  // file system answering a retried request): the file has its name then.
  if (linked != 0 && dos::IsUnnamedFile(file_.handle)) {
    last_code_ = linked;
    return linked;
  }
  if (const uint16_t code = CloseBinaryFile(file_); code != 0) {
    // Closed all the same (the handle is released); a name that may lead to
    // a part of the bytes must not stay.
    open_ = false;
    (void)dos::DeleteFile(name);  // the failed close is the answer either way
    last_code_ = code;
    return code;
  }
  open_ = false;
  return 0;
}

bool BufferedFile::CloseBuffered() {
  if (!open_) {
    last_code_ = dos::kFileNotOpen;
    return false;
  }
  bool ok = true;
  if (changed_) ok = FlushWindow();
  if (ok) {
    uint16_t code = CloseBinaryFile(file_);
    ok = code == 0;
    if (!ok) last_code_ = code;
  }
  if (ok) open_ = false;
  return ok;
}

bool BufferedFile::SeekBuffered(int32_t p) {
  if (!open_) {
    last_code_ = dos::kFileNotOpen;
    return false;
  }
  if (p < 0) {
    last_code_ = dos::kSeekError;
    return false;
  }
  const int64_t offset = int64_t{p} - window_start_;
  if (offset >= 0 && offset < window_count_) {
    position_ = p;
    return true;
  }
  if (offset >= 0 && offset < window_size_ && p >= end_mark_ &&
      int64_t{window_start_} + window_count_ >= end_mark_) {
    // Inside the window but at or past the end of the file: the window
    // grows over the bytes up to p. Only when it holds the file up to its
    // end: grown over bytes of the file it never loaded, it would show
    // zeros for them and write the zeros over them later.
    position_ = p;
    CoverWindowTo(static_cast<int32_t>(offset));
    return true;
  }
  // The window moves. When writing it out fails it stays where it is, with
  // its bytes, so that a later write-out (at the latest the close) can
  // still bring them to the file.
  if (changed_ && window_count_ > 0 && !FlushWindow()) return false;
  window_start_ = p;
  position_ = p;
  window_count_ = 0;
  return true;
}

bool BufferedFile::ReadBuffered(void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  bool ok = SeekBuffered(position_);
  while (got < count && ok) {
    if (window_count_ == 0) {
      ok = LoadWindow();
      if (!ok || window_count_ == 0) break;  // nothing left at the position
    }
    const int32_t offset = position_ - window_start_;
    const int32_t n = std::min<int32_t>(count - got, window_count_ - offset);
    if (n <= 0) break;
    std::memcpy(out + got, window_.get() + offset, static_cast<size_t>(n));
    got = static_cast<uint16_t>(got + n);
    if (position_ + int64_t{n} > kMaxPosition) break;
    ok = SeekBuffered(position_ + n);
    if (position_ >= end_mark_) break;
  }
  return ok;
}

bool BufferedFile::WriteBuffered(const void* buffer, uint16_t count) {
  if (!open_) {
    last_code_ = dos::kFileNotOpen;
    return false;
  }
  if (!writable_) {
    last_code_ = dos::kAccessDenied;
    return false;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (WriteInsideWindow(in, count)) return true;
  uint16_t done = 0;
  bool ok = true;
  while (done < count && ok) {
    int32_t n = count - done;
    // No byte goes where the file would outgrow 32-bit offsets: the end
    // mark could not tell such a length.
    if (position_ + int64_t{n} > kMaxPosition) n = static_cast<int32_t>(kMaxPosition - position_);
    if (n == 0) {
      last_code_ = dos::kSeekError;
      return false;
    }
    const int32_t offset = position_ - window_start_;
    if (position_ >= end_mark_) {
      CoverWindowTo(std::min<int32_t>(window_size_, std::max<int32_t>(window_count_, offset + n)));
    }
    if (window_count_ - offset < n) n = window_count_ - offset;
    if (n > 0) {
      std::memcpy(window_.get() + offset, in + done, static_cast<size_t>(n));
      done = static_cast<uint16_t>(done + n);
      changed_ = true;
    } else {
      n = 0;
    }
    ok = SeekBuffered(position_ + n);
    if (ok && window_count_ == 0) {
      if (count - done < window_size_) {
        // The rest of the write covers the window only in part: read it first.
        ok = LoadWindow();
        // Nothing there although the file was longer: another process cut it.
        // Knowing that, the next round writes at the end instead of waiting
        // for bytes that will never load.
        if (ok && window_count_ == 0 && position_ < end_mark_) end_mark_ = position_;
      } else {
        CoverWindowTo(window_size_);  // the rest of the write covers it all
      }
    }
  }
  return ok;
}

bool BufferedFile::WriteInsideWindow(const uint8_t* in, uint16_t count) {
  const int64_t offset = int64_t{position_} - window_start_;
  const int64_t end = offset + count;
  // The position is never past the bytes the window covers (every seek
  // covers or moves the window up to it), and the write must end before
  // the window's last byte, where the window would move on.
  if (count == 0 || offset < 0 || offset > window_count_ || end >= window_size_ ||
      int64_t{position_} + count > kMaxPosition) {
    return false;
  }
  // Bytes beyond those covered are only added at the end of the file;
  // within the file the window ends where its bytes do, and a write
  // reaching that end goes the long way, which loads what follows.
  if (end >= window_count_ && position_ < end_mark_) return false;
  std::memcpy(window_.get() + offset, in, count);
  if (end > window_count_) window_count_ = static_cast<uint16_t>(end);
  position_ += count;
  changed_ = true;
  return true;
}

bool BufferedFile::FlushWindow() {
  const uint16_t code = support::SeekRecord(file_, static_cast<uint32_t>(window_start_)) != 0
                            ? dos::kSeekError
                            : support::WriteRecords(file_, window_.get(), window_count_);
  if (code != 0) last_code_ = code;
  const bool ok = code == 0;
  if (int64_t{window_start_} + window_count_ > end_mark_) {
    end_mark_ = window_start_ + window_count_;
  }
  if (ok) changed_ = false;
  return ok;
}

bool BufferedFile::LoadWindow() {
  // Loading over bytes that could not be written out would lose them.
  if (changed_ && !FlushWindow()) return false;
  bool ok = support::SeekRecord(file_, static_cast<uint32_t>(window_start_)) == 0;
  if (!ok) last_code_ = dos::kSeekError;
  if (ok) {
    // A file only this object writes holds nothing at or past the end this
    // object knows of: its length need not be asked.
    const bool bytes_there =
        sole_writer_ ? window_start_ < end_mark_ : BufferedLength() > window_start_;
    if (bytes_there) {
      uint16_t got = 0;
      const uint16_t code =
          support::ReadRecords(file_, window_.get(), static_cast<uint16_t>(window_size_), got);
      ok = code == 0;
      if (!ok) last_code_ = code;
      window_count_ = ok ? std::min<uint16_t>(got, static_cast<uint16_t>(window_size_)) : 0;
    } else {
      window_count_ = 0;
    }
  }
  return ok;
}

int32_t BufferedFile::BufferedLength() {
  if (!file_.open) return 0;
  uint32_t size = 0;
  if (dos::FileSize(file_.handle, size) != 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(size, kMaxPosition));
}

int32_t BufferedFile::BufferedPosition() { return position_; }

}  // namespace msgbase
