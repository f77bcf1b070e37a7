#include "support/file_access.h"

#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/dos_text.h"
#include "support/text.h"

namespace support {

uint16_t LastFileError = 0;
uint8_t FileOpenMode = kOpenReadWriteDenyNone;

namespace {

constexpr uint8_t kAnyEntry = 0x3F;   // read-only, hidden, system, label, directory, archive
constexpr uint8_t kPlainFile = 0x23;  // read-only, hidden, archive (normal files always match)
constexpr uint32_t kZeroBlock = 8000;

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
  uint16_t code = BindFileName(file, name);
  if (code != 0) return code;
  FileOpenMode = kOpenReadWriteDenyNone;  // for callers that read it; the open takes the mode
  return FileExists(name) ? OpenBoundFile(file, kOpenReadWriteDenyNone, 1)
                          : CreateBoundFile(file, 1);
}

// The answer of a step that keeps its code in LastFileError.
bool Kept(uint16_t code) {
  LastFileError = code;
  return code == 0;
}

}  // namespace

std::string AdjustTrailingBackslash(const std::string& path, bool want_backslash) {
  const size_t trailing = CountTrailingSeparators(path);
  if (!want_backslash) return path.substr(0, path.size() - trailing);
  // Doubled pairs go; of an odd run its first separator stays.
  std::string out = path.substr(0, path.size() - trailing / 2 * 2);
  if (trailing % 2 == 0) out.push_back('\\');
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
  if (CountTrailingSeparators(dir) > 0) dir.pop_back();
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
  return Kept(BindFileName(file, name));
}

bool OpenFileRetry(BinaryFile& file, uint16_t record_size) {
  return Kept(OpenBoundFile(file, FileOpenMode, record_size));
}

bool CreateFileRetry(BinaryFile& file, uint16_t record_size) {
  return Kept(CreateBoundFile(file, record_size));
}

bool SeekFile(BinaryFile& file, uint32_t position) { return SeekRecord(file, position) == 0; }

bool ReadBlockRetry(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got) {
  return Kept(ReadRecords(file, buffer, count, got));
}

bool WriteBlockRetry(BinaryFile& file, const void* buffer, uint16_t count) {
  return Kept(WriteRecords(file, buffer, count));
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
  if (code == 0) code = BindFileName(file, name);
  FileOpenMode = kOpenReadOnlyDenyNone;  // in every case, for callers that read it
  if (code == 0) code = OpenBoundFile(file, kOpenReadOnlyDenyNone, 1);
  if (code == 0) code = SeekRecord(file, position);
  uint16_t got = 0;
  // A file shorter than asked is no failure; the rest of the buffer keeps
  // what it held.
  if (code == 0) code = ReadRecords(file, buffer, count, got);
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
  if (code == 0) code = SeekRecord(file, position);
  // With count 0 the step only makes sure the file exists.
  if (code == 0 && count > 0) code = WriteRecords(file, buffer, count);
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
  if (code == 0) code = SeekToEnd(file, file_size);
  while (code == 0 && static_cast<int64_t>(file_size) < static_cast<int64_t>(size) - kZeroBlock) {
    code = WriteRecords(file, zeros.get(), kZeroBlock);
    if (code == 0) file_size += kZeroBlock;
  }
  if (code == 0 && file_size < size) {
    code = WriteRecords(file, zeros.get(), static_cast<uint16_t>(size - file_size));
  }
  if (code == 0) {
    code = CloseBinaryFile(file);
  } else {
    CloseAfterFailure(file);
  }
  return code;
}

}  // namespace support
