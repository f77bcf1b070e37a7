// The floor measures the operating system itself, so this file alone outside
// platform/ calls POSIX directly: no layer of ours may stand between the
// benchmark and the kernel here.
#include "bench/floor_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "compose/version.h"
#include "platform/dos_text.h"
#include "support/little_endian.h"

using compose::kVersionText;

namespace bench {

namespace {

void PutLong(std::string& bytes, size_t offset, uint32_t value) {
  support::EncodeFixed32(reinterpret_cast<uint8_t*>(bytes.data() + offset), value);
}

uint32_t GetLong(const std::string& bytes, size_t offset) {
  return support::DecodeFixed32(reinterpret_cast<const uint8_t*>(bytes.data() + offset));
}

// The name a format made: the lower-case spelling first (ours are made so),
// then the upper-case one.
std::string ExistingName(const std::string& base, const std::string& lower_ext) {
  for (const std::string& candidate : {base + lower_ext, base + dos::UpperAscii(lower_ext)}) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0) return candidate;
  }
  // Neither spelling exists: only the file name is lowered, since directories are case-sensitive
  // here. "/tmp/X/BENCH" with ".jhr" becomes "/tmp/X/bench.jhr".
  std::string lower_base = base;
  size_t slash = lower_base.rfind('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < lower_base.size(); ++i) {
    lower_base[i] = dos::LowerAsciiChar(lower_base[i]);
  }
  return lower_base + lower_ext;
}

// The message text as each format stores it.
std::string StoredText(const BenchMessage& message, bool with_kludge) {
  std::string text;
  // JamFloor leaves this out because it counts the PID as a header subfield instead.
  if (with_kludge) text += std::string("\x01PID: Ravenquill ") + kVersionText + "\r";
  for (const std::string& line : message.body) text += line + "\r";
  text += "\r";
  text += std::string("--- Ravenquill ") + kVersionText + "\r";
  text += "\r";
  return text;
}

// Shared wrappers that keep the counters of SaveFloor. The opening and closing of a base's files
// is not counted, so the totals cover the saves alone.
class PosixFloor : public SaveFloor {
 protected:
  // Each wrapper is one system call, counted.
  int Lock(int fd, short type) {
    ++calls_;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    // This form does not wait: a lock held through another open of the file makes the call, and
    // with it the save, fail at once. The lock belongs to the open file description, not to the
    // process.
    return ::fcntl(fd, F_OFD_SETLK, &lock);
  }
  bool ReadAt(int fd, std::string& bytes, size_t count, off_t offset) {
    ++calls_;
    bytes.resize(count);
    ssize_t n = ::pread(fd, bytes.data(), count, offset);
    if (n < 0) return false;
    bytes_read_ += static_cast<uint64_t>(n);
    // A read that reaches the end of the file still answers true with a shorter string, so callers
    // needing a full record must check the size.
    bytes.resize(static_cast<size_t>(n));
    return true;
  }
  bool WriteAt(int fd, const std::string& bytes, off_t offset) {
    ++calls_;
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n > 0) bytes_written_ += static_cast<uint64_t>(n);
    return n == static_cast<ssize_t>(bytes.size());
  }
  // The cheapest question for the size, as the file layer asks it.
  bool Size(int fd, off_t& size) {
    ++calls_;
    // Moving the file position does no harm, as reads and writes here pass their own offsets.
    size = ::lseek(fd, 0, SEEK_END);
    return size >= 0;
  }
  static void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 lets Close be called by hand and again from the destructor.
    fd = -1;
  }
};

// Text, message header and index entry are laid out once in the constructor; a save only patches
// the offsets that depend on the current file sizes, which keeps composing out of the measured
// work.
class JamFloor : public PosixFloor {
 public:
  JamFloor(const std::string& base, const BenchMessage& message) : base_(base) {
    text_ = StoredText(message, false);
    // 76 fixed bytes, then subfields of 8 bytes plus data: PID, recipient,
    // sender, subject.
    size_t header = 76 + 8 + (std::string("Ravenquill ") + kVersionText).size() + 8 +
                    message.recipient.size() + 8 + message.sender.size() + 8 +
                    message.subject.size();
    // With the default names of BenchMessage this is 161 bytes plus the length of the version
    // text.
    header_.assign(header, '\0');
    header_.replace(0, 4, std::string("JAM\0", 4));
    entry_.assign(8, '\0');
  }
  ~JamFloor() override { Close(); }
  bool Open() override {
    jhr_ = ::open(ExistingName(base_, ".jhr").c_str(), O_RDWR | O_CLOEXEC);
    jdt_ = ::open(ExistingName(base_, ".jdt").c_str(), O_RDWR | O_CLOEXEC);
    jdx_ = ::open(ExistingName(base_, ".jdx").c_str(), O_RDWR | O_CLOEXEC);
    // After a partial failure the files that did open stay open until Close or the destructor.
    return jhr_ >= 0 && jdt_ >= 0 && jdx_ >= 0;
  }
  bool Save() override {
    if (Lock(jhr_, F_WRLCK) != 0) return false;
    off_t text_size = 0, header_size = 0, index_size = 0;
    // The sizes are taken under the lock because they become the append positions; another writer
    // in between would make them stale.
    bool ok = ReadAt(jhr_, base_header_, 1024, 0) && base_header_.size() == 1024 &&
              Size(jdt_, text_size) && Size(jhr_, header_size) && Size(jdx_, index_size);
    if (ok) {
      // The pieces point at each other by file end: with .jdt at 5000 bytes the text goes to 5000
      // and the header records 5000, while the index entry records where the header itself lands.
      PutLong(header_, 60, static_cast<uint32_t>(text_size));  // text offset
      PutLong(entry_, 4, static_cast<uint32_t>(header_size));
      PutLong(base_header_, 8, GetLong(base_header_, 8) + 1);    // modification counter
      PutLong(base_header_, 12, GetLong(base_header_, 12) + 1);  // active messages
      ok = WriteAt(jdt_, text_, text_size) && WriteAt(jhr_, header_, header_size) &&
           WriteAt(jdx_, entry_, index_size) && WriteAt(jhr_, base_header_, 0);
    }
    // Unlocking comes first in the expression so that it happens even when a step above failed.
    return Lock(jhr_, F_UNLCK) == 0 && ok;
  }
  void Close() override {
    CloseFd(jhr_);
    CloseFd(jdt_);
    CloseFd(jdx_);
  }

 private:
  std::string base_;
  std::string text_, header_, entry_, base_header_;
  int jhr_ = -1, jdt_ = -1, jdx_ = -1;
};

class FidoFloor : public PosixFloor {
 public:
  FidoFloor(const std::string& directory, const BenchMessage& message, bool with_lookups)
      : dir_(directory), with_lookups_(with_lookups) {
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    file_.assign(190, '\0');
    file_ += StoredText(message, true);
    file_ += '\0';
  }
  bool Open() override {
    DIR* dir = ::opendir(dir_.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
      long number = std::strtol(entry->d_name, nullptr, 10);
      if (number > highest_) highest_ = number;
    }
    ::closedir(dir);
    return true;
  }
  bool Save() override {
    // An unnamed file in the directory, written whole.
    ++calls_;
    const int fd = ::open(dir_.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::string number = dir_ + std::to_string(++highest_);
    // The collision check: the number under both spellings, and the
    // directory that tells a miss from a directory spelled otherwise.
    bool ok = !with_lookups_ ||
              (Missing(number + ".msg") && Missing(number + ".MSG") && IsDirectory(dir_));
    ok = WriteAt(fd, file_, 0) && ok;
    // The link's look at the other spelling, which it does not make.
    if (with_lookups_) ok = Missing(number + ".MSG") && ok;
    // Linked in under the next number, never over an existing file.
    ok = ok && LinkIn(fd, number + ".msg");
    ++calls_;
    ok = ::close(fd) == 0 && ok;
    return ok;
  }
  void Close() override {}

 private:
  // As the file layer links: by the descriptor, or where the kernel
  // refuses that to this process, by /proc/self/fd.
  bool LinkIn(int fd, const std::string& path) {
    ++calls_;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    ++calls_;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  bool Missing(const std::string& path) {
    ++calls_;
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  bool IsDirectory(const std::string& path) {
    ++calls_;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::string dir_;
  bool with_lookups_ = false;
  std::string file_;
  long highest_ = 0;
};

class SquishFloor : public PosixFloor {
 public:
  SquishFloor(const std::string& base, const BenchMessage& message) : base_(base) {
    frame_.assign(28 + 238, '\0');
    frame_ += StoredText(message, true);
    frame_ += '\0';
    PutLong(frame_, 0, 0xAFAE4453u);
    PutLong(frame_, 12, static_cast<uint32_t>(frame_.size() - 28));  // frame_length
    PutLong(frame_, 16, static_cast<uint32_t>(frame_.size() - 28));  // msg_length
  }
  ~SquishFloor() override { Close(); }
  bool Open() override {
    sqd_ = ::open(ExistingName(base_, ".sqd").c_str(), O_RDWR | O_CLOEXEC);
    sqi_ = ::open(ExistingName(base_, ".sqi").c_str(), O_RDWR | O_CLOEXEC);
    return sqd_ >= 0 && sqi_ >= 0;
  }
  bool Save() override {
    if (Lock(sqd_, F_WRLCK) != 0) return false;
    off_t index_size = 0, data_size = 0;
    bool ok = ReadAt(sqd_, header_, 256, 0) && header_.size() == 256 && Size(sqi_, index_size) &&
              ReadAt(sqi_, index_, static_cast<size_t>(index_size), 0) && Size(sqd_, data_size);
    if (ok) {
      const uint32_t last = GetLong(header_, 108);
      // A frame that a stopped save left beyond the end the header gives is
      // not written over.
      const uint32_t end = std::max(GetLong(header_, 120), static_cast<uint32_t>(data_size));
      if (last != 0) ok = ReadAt(sqd_, last_header_, 28, last) && last_header_.size() == 28;
      // The frame whole first; only then does anything point at it.
      PutLong(frame_, 8, last);  // prev_frame
      ok = ok && WriteAt(sqd_, frame_, end);
      if (last != 0) {
        PutLong(last_header_, 4, end);  // next_frame
        ok = ok && WriteAt(sqd_, last_header_, last);
      } else {
        PutLong(header_, 104, end);  // begin_frame
      }
      const uint32_t count = GetLong(header_, 4);
      const uint32_t uid = GetLong(header_, 20);
      PutLong(entry_, 0, end);
      PutLong(entry_, 4, uid);
      PutLong(header_, 4, count + 1);
      PutLong(header_, 8, count + 1);
      PutLong(header_, 20, uid + 1);
      PutLong(header_, 108, end);
      PutLong(header_, 120, end + static_cast<uint32_t>(frame_.size()));
      ok = ok && WriteAt(sqi_, entry_, static_cast<off_t>(count) * 12) && WriteAt(sqd_, header_, 0);
    }
    return Lock(sqd_, F_UNLCK) == 0 && ok;
  }
  void Close() override {
    CloseFd(sqd_);
    CloseFd(sqi_);
  }

 private:
  std::string base_;
  std::string frame_, header_, index_, last_header_;
  std::string entry_ = std::string(12, '\0');
  int sqd_ = -1, sqi_ = -1;
};

}  // namespace

// The entries are not looked at, only fetched. A directory that fits one buffer costs 4 calls:
// open, one filled read, the empty read that marks the end, close.
uint64_t ReadDirectoryFloor(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint64_t calls = 1;
  alignas(8) char buffer[32768];  // as the platform layer reads directories
  for (;;) {
    ++calls;
    ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return 0;
    }
    if (n == 0) break;
  }
  ::close(fd);
  return calls + 1;
}

namespace {

// The floor of each format that has one, by type letter.
struct FloorMaker {
  char letter;
  SaveFloor* (*make)(const std::string& location, const BenchMessage& message);
};
const FloorMaker kFloorMakers[] = {
    {'F',
     [](const std::string& location, const BenchMessage& message) -> SaveFloor* {
       return new FidoFloor(location, message, false);
     }},
    {'J',
     [](const std::string& location, const BenchMessage& message) -> SaveFloor* {
       return new JamFloor(location, message);
     }},
    {'S',
     [](const std::string& location, const BenchMessage& message) -> SaveFloor* {
       return new SquishFloor(location, message);
     }},
};

}  // namespace

SaveFloor* NewSaveFloor(char letter, const std::string& location, const BenchMessage& message) {
  for (const FloorMaker& floor : kFloorMakers) {
    if (floor.letter == letter) return floor.make(location, message);
  }
  return nullptr;
}

SaveFloor* NewFidoLookupFloor(const std::string& directory, const BenchMessage& message) {
  return new FidoFloor(directory, message, true);
}

}  // namespace bench
