#include "support/file_access.h"

#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/dos_text.h"
#include "support/text.h"

uint16_t LastFileError = 0;
uint8_t FileOpenMode = kOpenReadWriteDenyNone;

namespace {

constexpr uint8_t kAnyEntry = 0x3F;   // read-only, hidden, system, label, directory, archive
constexpr uint8_t kPlainFile = 0x23;  // read-only, hidden, archive (normal files always match)
constexpr uint32_t kZeroBlock = 8000;
// A name longer than a text can hold is refused: cutting it would name
// another file.
constexpr size_t kMaxNameLength = 255;

// Moves to a record position and answers the platform's code.
uint16_t SeekCode(BinaryFile& file, uint32_t position) {
  if (!file.open) return dos::kFileNotOpen;
  uint32_t reached = 0;
  int64_t offset = static_cast<int64_t>(position) * file.record_size;
  return dos::SeekFile(file.handle, offset, dos::Origin::kStart, reached);
}

bool FindAny(const std::string& pattern, uint8_t mask, dos::FindEntry& entry) {
  dos::FindState state;
  return dos::FindFirst(pattern, mask, state, entry) == 0;
}

// Closes a file a whole-file step opened and is giving up on; the step
// already has its code, so the close's own answer changes nothing.
void CloseAfterFailure(BinaryFile& file) {
  if (file.open) static_cast<void>(CloseBinaryFile(file));
}

// WriteFileAt steps 1 and 2, shared with ExtendFileWithZeros: bind the
// name, then open the file read/write, or create it when it is missing.
uint16_t BindAndOpenForWriting(BinaryFile& file, const std::string& name) {
  if (!AssignFileName(file, name)) return LastFileError;
  FileOpenMode = kOpenReadWriteDenyNone;
  bool ok = FileExists(name) ? OpenFileRetry(file, 1) : CreateFileRetry(file, 1);
  return ok ? 0 : LastFileError;
}

// Runs one open attempt up to FileRetryCount times while it answers 5; a
// file that is open already is closed before each attempt.
template <typename Attempt>
bool OpenWithRetries(BinaryFile& file, uint16_t record_size, Attempt attempt) {
  if (!file.bound) {
    LastFileError = dos::kNameNotBound;
    return false;
  }
  uint16_t code = 0;
  for (int i = 0; i < FileRetryCount; ++i) {
    // An open file is let go first, as reopening a DOS file does; its close
    // answer does not decide the open's outcome.
    if (file.open) static_cast<void>(CloseBinaryFile(file));
    dos::Handle handle = dos::kNoHandle;
    code = attempt(handle);
    if (code == 0) {
      file.handle = handle;
      file.record_size = record_size;
      file.open = true;
      break;
    }
    if (code != dos::kAccessDenied) break;
  }
  LastFileError = code;
  return code == 0;
}

}  // namespace

std::string AdjustTrailingBackslash(const std::string& path, bool want_backslash) {
  std::string out = path;
  if (!want_backslash) {
    while (!out.empty() && dos::IsSeparator(out.back())) out.pop_back();
    return out;
  }
  while (out.size() >= 2 && dos::IsSeparator(out[out.size() - 1]) &&
         dos::IsSeparator(out[out.size() - 2])) {
    out.resize(out.size() - 2);
  }
  if (out.empty() || !dos::IsSeparator(out.back())) out.push_back('\\');
  return out;
}

bool PathExists(const std::string& path) {
  dos::FindEntry entry;
  return FindAny(path, kAnyEntry, entry);
}

bool FileExists(const std::string& name) {
  dos::FindEntry entry;
  // The mask leaves directories, system files and labels out.
  return FindAny(name, kPlainFile, entry);
}

bool DirExists(const std::string& path) {
  std::string full;
  if (dos::ExpandPath(path, full) != 0) return false;
  full = AdjustTrailingBackslash(full, false);
  // A bare drive ("C:", what is left of "C:\") or the host root ("/") has no
  // entry to find: it exists when the current directory can move there.
  bool bare_drive = full.size() == 2 && full[1] == ':';
  if (bare_drive || full.empty()) {
    const std::string here = dos::CurrentDirectory();
    if (here.empty()) return false;
    bool changed = dos::ChangeDirectory(bare_drive ? full : "/") == 0;
    // Going back to where we were can only fail if that directory vanished
    // meanwhile; the answer is about the drive either way.
    static_cast<void>(dos::ChangeDirectory(here));
    return changed;
  }
  if (!PathExists(full)) return false;
  dos::FindEntry entry;
  return FindAny(full, kAnyEntry, entry) && (entry.attr & dos::kAttrDirectory) != 0;
}

int32_t FileSizeOf(const std::string& name) {
  dos::FindEntry entry;
  if (!FindAny(name, kAnyEntry, entry)) return -1;
  // A size beyond the signed range must not read as "missing".
  return entry.size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(entry.size);
}

bool CreateDirPath(const std::string& path) {
  std::string dir = path;
  if (!dir.empty() && dos::IsSeparator(dir.back())) dir.pop_back();
  if (DirExists(dir)) return true;
  // Every directory on the way, from the top down: each prefix that ends
  // before a separator at the second position or later, unless the
  // separator follows a colon (a drive root is never made).
  for (size_t i = 1; i < dir.size(); ++i) {
    if (dos::IsSeparator(dir[i]) && dir[i - 1] != ':') {
      // One that exists already, or cannot be made, shows in the final test.
      static_cast<void>(dos::MakeDirectory(dir.substr(0, i)));
    }
  }
  static_cast<void>(dos::MakeDirectory(dir));
  return DirExists(dir);
}

std::string MakeTempFileName(const std::string& directory) {
  std::string dir = directory;
  AddBackslash(dir);
  std::string full_name;
  dos::Handle handle = dos::kNoHandle;
  if (dos::CreateUniqueFile(dir, full_name, handle) != 0) return std::string();
  bool closed = dos::CloseFile(handle) == 0;
  // The file goes again even when the close failed, so no empty file is
  // left behind.
  bool deleted = dos::DeleteFile(full_name) == 0;
  return closed && deleted ? full_name : std::string();
}

bool AssignFileName(BinaryFile& file, const std::string& name) {
  // A file still open is let go: the name it was opened under is gone.
  if (file.open) static_cast<void>(CloseBinaryFile(file));
  file.handle = dos::kNoHandle;
  file.open = false;
  if (name.size() > kMaxNameLength) {
    file.bound = false;
    file.name.clear();
    LastFileError = dos::kPathNotFound;
    return false;
  }
  file.name = name;
  file.bound = true;
  LastFileError = 0;
  return true;
}

bool OpenFileRetry(BinaryFile& file, uint16_t record_size) {
  return OpenWithRetries(file, record_size, [&file](dos::Handle& handle) {
    return dos::OpenFile(file.name, FileOpenMode, handle);
  });
}

bool CreateFileRetry(BinaryFile& file, uint16_t record_size) {
  return OpenWithRetries(file, record_size, [&file](dos::Handle& handle) {
    return dos::CreateFile(file.name, handle);
  });
}

bool SeekFile(BinaryFile& file, uint32_t position) { return SeekCode(file, position) == 0; }

bool ReadBlockRetry(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  if (!file.open) {
    LastFileError = dos::kFileNotOpen;
    return false;
  }
  const uint32_t bytes = static_cast<uint32_t>(count) * file.record_size;
  uint16_t code = 0;
  for (int i = 0; i < FileRetryCount; ++i) {
    uint32_t read = 0;
    code = dos::ReadFile(file.handle, buffer, bytes, read);
    if (code == 0) {
      got = file.record_size == 0 ? uint16_t{0} : static_cast<uint16_t>(read / file.record_size);
      break;
    }
    if (code != dos::kAccessDenied) break;
  }
  LastFileError = code;
  return code == 0;
}

bool WriteBlockRetry(BinaryFile& file, const void* buffer, uint16_t count) {
  if (!file.open) {
    LastFileError = dos::kFileNotOpen;
    return false;
  }
  const uint32_t bytes = static_cast<uint32_t>(count) * file.record_size;
  uint16_t code = 0;
  for (int i = 0; i < FileRetryCount; ++i) {
    code = dos::WriteFile(file.handle, buffer, bytes);
    if (code != dos::kAccessDenied) break;
  }
  LastFileError = code;
  return code == 0;
}

uint16_t CloseBinaryFile(BinaryFile& file) {
  if (!file.open) return 0;
  uint16_t code = dos::CloseFile(file.handle);
  // The handle is gone whatever the close answered.
  file.handle = dos::kNoHandle;
  file.open = false;
  return code;
}

uint16_t LockRange(BinaryFile& file, uint32_t offset, uint32_t length) {
  if (!file.open) return dos::kFileNotOpen;
  uint16_t code = dos::LockRegion(file.handle, offset, length);
  // 1 is what DOS answers without file-sharing support: locks count as
  // granted there.
  return code == 1 ? 0 : code;
}

uint16_t UnlockRange(BinaryFile& file, uint32_t offset, uint32_t length) {
  if (!file.open) return dos::kFileNotOpen;
  uint16_t code = dos::UnlockRegion(file.handle, offset, length);
  return code == 1 ? 0 : code;
}

uint16_t LockRangeRetry(BinaryFile& file, uint32_t offset, uint32_t length) {
  uint16_t code = 0;
  for (int i = 0; i < FileRetryCount; ++i) {
    code = LockRange(file, offset, length);
    if (code != dos::kLockViolation) break;
    dos::DelayMs(LockRetryDelayMs);  // after the last refusal too
  }
  return code;
}

uint16_t ReadFileAt(const std::string& name, void* buffer, uint16_t count, uint32_t position) {
  uint16_t code = 0;
  if (!FileExists(name)) code = kReadMissingFile;
  BinaryFile file;
  if (code == 0 && !AssignFileName(file, name)) code = LastFileError;
  FileOpenMode = kOpenReadOnlyDenyNone;  // in every case
  if (code == 0 && !OpenFileRetry(file, 1)) code = LastFileError;
  if (code == 0) code = SeekCode(file, position);
  uint16_t got = 0;
  // A file shorter than asked is no failure; the rest of the buffer keeps
  // what it held.
  if (code == 0 && !ReadBlockRetry(file, buffer, count, got)) code = LastFileError;
  if (code == 0) {
    code = CloseBinaryFile(file);
  } else {
    CloseAfterFailure(file);
  }
  return code;
}

uint16_t ReadFileHead(const std::string& name, void* buffer, uint16_t count) {
  return ReadFileAt(name, buffer, count, 0);
}

uint16_t WriteFileAt(const std::string& name, const void* buffer, uint16_t count,
                     uint32_t position) {
  BinaryFile file;
  uint16_t code = BindAndOpenForWriting(file, name);
  if (code == 0) code = SeekCode(file, position);
  // With count 0 the step only makes sure the file exists.
  if (code == 0 && count > 0 && !WriteBlockRetry(file, buffer, count)) code = LastFileError;
  if (code == 0) {
    code = CloseBinaryFile(file);
  } else {
    CloseAfterFailure(file);
  }
  return code;
}

uint16_t WriteFileHead(const std::string& name, const void* buffer, uint16_t count) {
  return WriteFileAt(name, buffer, count, 0);
}

uint16_t ExtendFileWithZeros(const std::string& name, uint32_t size) {
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[kZeroBlock]());
  if (!zeros) return kNoWorkBuffer;
  BinaryFile file;
  uint16_t code = BindAndOpenForWriting(file, name);
  uint32_t file_size = 0;
  if (code == 0) code = dos::SeekFile(file.handle, 0, dos::Origin::kEnd, file_size);
  while (code == 0 && static_cast<int64_t>(file_size) < static_cast<int64_t>(size) - kZeroBlock) {
    if (!WriteBlockRetry(file, zeros.get(), kZeroBlock)) {
      code = LastFileError;
    } else {
      file_size += kZeroBlock;
    }
  }
  if (code == 0 && file_size < size) {
    if (!WriteBlockRetry(file, zeros.get(), static_cast<uint16_t>(size - file_size))) {
      code = LastFileError;
    }
  }
  if (code == 0) {
    code = CloseBinaryFile(file);
  } else {
    CloseAfterFailure(file);
  }
  return code;
}
