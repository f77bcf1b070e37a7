// BinaryFile and the steps on it that the libraries use: each takes what it
// needs as arguments (the open mode among them) and answers the DOS code of
// the step (0 = done, never 0 for a failure), so the first error of a
// sequence is kept without looking at shared state. They neither read nor
// set LastFileError or FileOpenMode; the like-named steps of file_access.h,
// which do, are built on them. Positions and counts are in records of the
// file's record size.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace support {

// DOS access bytes for opening: read only or read/write, both deny none.
constexpr uint8_t kOpenReadOnlyDenyNone = 0x40;
constexpr uint8_t kOpenReadWriteDenyNone = 0x42;

// Attempts of every retrying step: an answer 5 (another process has the
// file in a conflicting mode) is tried again at once.
constexpr int FileRetryCount = 150;

// An untyped binary file; positions, counts and sizes are in records of
// record_size bytes. Owned by the caller, who closes it.
struct BinaryFile {
  dos::Handle handle = dos::kNoHandle;
  uint16_t record_size = 1;
  bool open = false;
  bool bound = false;
  std::string name;  // the whole name, up to 255 characters
};

// Binds the name (closing the file if it was open). The whole name is kept;
// one longer than 255 characters is refused with 3, as cutting it would name
// another file.
uint16_t BindFileName(BinaryFile& file, const std::string& name);
// Opens the existing bound file with the DOS access byte mode, retried while
// 5; a file open already is closed before each attempt. 102 when unbound.
uint16_t OpenBoundFile(BinaryFile& file, uint8_t mode, uint16_t record_size);
// Creates (truncating) the bound file, open for reading and writing, with
// the same retries.
uint16_t CreateBoundFile(BinaryFile& file, uint16_t record_size);
// Binds the name and opens the existing file with mode.
uint16_t OpenRecordFile(BinaryFile& file, const std::string& name, uint8_t mode,
                        uint16_t record_size);
// Moves to position records from the start.
uint16_t SeekRecord(BinaryFile& file, uint32_t position);
// Reads up to count records where the file stands; got tells the whole
// records that arrived (fewer at the end of the file is no failure).
// Retried while 5; 103 when not open.
uint16_t ReadRecords(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got);
// Writes count records where the file stands; fewer written is 101.
uint16_t WriteRecords(BinaryFile& file, const void* buffer, uint16_t count);
// The same at a position (a position past the end extends the file).
uint16_t ReadRecordsAt(BinaryFile& file, uint32_t position, void* buffer, uint16_t count,
                       uint16_t& got);
uint16_t WriteRecordsAt(BinaryFile& file, uint32_t position, const void* buffer, uint16_t count);
// The size of the file in bytes.
uint16_t FileBytes(BinaryFile& file, uint32_t& bytes);
// Moves to the end of the file, for an append; bytes receives its size in
// bytes, where the next write goes (one step where a size and a seek to it
// would be two).
uint16_t SeekToEnd(BinaryFile& file, uint32_t& bytes);
// Shortens the file to bytes (used to take back a partly done append).
uint16_t TruncateBytes(BinaryFile& file, uint32_t bytes);
// Closes an open file; answers the close code (0 when it was not open).
uint16_t CloseBinaryFile(BinaryFile& file);

}  // namespace support
