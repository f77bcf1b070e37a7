#include "support/binary_file.h"

namespace support {

namespace {

// A name longer than a text can hold is refused: cutting it would name
// another file.
constexpr size_t kMaxNameLength = 255;

// Runs one open attempt up to FileRetryCount times while it answers 5; a
// file that is open already is closed before each attempt.
template <typename Attempt>
uint16_t OpenWithRetries(BinaryFile& file, uint16_t record_size, Attempt attempt) {
  if (!file.bound) return dos::kNameNotBound;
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
  return code;
}

}  // namespace

uint16_t BindFileName(BinaryFile& file, const std::string& name) {
  // A file still open is let go: the name it was opened under is gone.
  if (file.open) static_cast<void>(CloseBinaryFile(file));
  file.handle = dos::kNoHandle;
  file.open = false;
  if (name.size() > kMaxNameLength) {
    file.bound = false;
    file.name.clear();
    return dos::kPathNotFound;
  }
  file.name = name;
  file.bound = true;
  return 0;
}

uint16_t OpenBoundFile(BinaryFile& file, uint8_t mode, uint16_t record_size) {
  return OpenWithRetries(file, record_size, [&file, mode](dos::Handle& handle) {
    return dos::OpenFile(file.name, mode, handle);
  });
}

uint16_t CreateBoundFile(BinaryFile& file, uint16_t record_size) {
  return OpenWithRetries(file, record_size, [&file](dos::Handle& handle) {
    return dos::CreateFile(file.name, handle);
  });
}

uint16_t OpenRecordFile(BinaryFile& file, const std::string& name, uint8_t mode,
                        uint16_t record_size) {
  uint16_t code = BindFileName(file, name);
  if (code == 0) code = OpenBoundFile(file, mode, record_size);
  return code;
}

uint16_t SeekRecord(BinaryFile& file, uint32_t position) {
  if (!file.open) return dos::kFileNotOpen;
  uint32_t reached = 0;
  return dos::SeekFile(file.handle, static_cast<int64_t>(position) * file.record_size,
                       dos::Origin::kStart, reached);
}

uint16_t ReadRecords(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  if (!file.open) return dos::kFileNotOpen;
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
  return code;
}

uint16_t WriteRecords(BinaryFile& file, const void* buffer, uint16_t count) {
  if (!file.open) return dos::kFileNotOpen;
  const uint32_t bytes = static_cast<uint32_t>(count) * file.record_size;
  uint16_t code = 0;
  for (int i = 0; i < FileRetryCount; ++i) {
    code = dos::WriteFile(file.handle, buffer, bytes);
    if (code != dos::kAccessDenied) break;
  }
  return code;
}

uint16_t ReadRecordsAt(BinaryFile& file, uint32_t position, void* buffer, uint16_t count,
                       uint16_t& got) {
  got = 0;
  uint16_t code = SeekRecord(file, position);
  if (code != 0) return code;
  return ReadRecords(file, buffer, count, got);
}

uint16_t WriteRecordsAt(BinaryFile& file, uint32_t position, const void* buffer, uint16_t count) {
  uint16_t code = SeekRecord(file, position);
  if (code != 0) return code;
  return WriteRecords(file, buffer, count);
}

uint16_t FileBytes(BinaryFile& file, uint32_t& bytes) {
  bytes = 0;
  if (!file.open) return dos::kFileNotOpen;
  return dos::FileSize(file.handle, bytes);
}

uint16_t SeekToEnd(BinaryFile& file, uint32_t& bytes) {
  bytes = 0;
  if (!file.open) return dos::kFileNotOpen;
  return dos::SeekFile(file.handle, 0, dos::Origin::kEnd, bytes);
}

uint16_t TruncateBytes(BinaryFile& file, uint32_t bytes) {
  if (!file.open) return dos::kFileNotOpen;
  return dos::TruncateFile(file.handle, bytes);
}

uint16_t CloseBinaryFile(BinaryFile& file) {
  if (!file.open) return 0;
  uint16_t code = dos::CloseFile(file.handle);
  // The handle is gone whatever the close answered.
  file.handle = dos::kNoHandle;
  file.open = false;
  return code;
}

}  // namespace support
