// Shared file access for the message bases: existence tests, binary files
// opened deny-none with retries on access denied, retrying byte-range locks,
// whole-file read/write steps, zero extension, unique temporary names and
// directory paths. Nothing here reports to the user; every failure comes back
// as false, a code or an empty text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

// The last code of AssignFileName, OpenFileRetry, ReadBlockRetry and
// WriteBlockRetry (0 on success); read it right after a failed step.
extern uint16_t LastFileError;
// DOS access byte used by OpenFileRetry: 0x40 read only, 0x42 read/write,
// both deny none. Every opener sets it first; it starts as 0x42.
extern uint8_t FileOpenMode;

constexpr int FileRetryCount = 150;
constexpr uint32_t LockRetryDelayMs = 100;

// This layer's own codes.
constexpr uint16_t kReadMissingFile = 8888;  // ReadFileAt: no such file
constexpr uint16_t kNoWorkBuffer = 10;       // ExtendFileWithZeros: no memory

// An untyped binary file; positions, counts and sizes are in records of
// record_size bytes. Owned by the caller, who closes it.
struct BinaryFile {
  dos::Handle handle = dos::kNoHandle;
  uint16_t record_size = 1;
  bool open = false;
  bool bound = false;
  std::string name;  // the whole name, up to 255 characters
};

std::string AdjustTrailingBackslash(const std::string& path, bool want_backslash);
bool PathExists(const std::string& path);
bool FileExists(const std::string& name);
bool DirExists(const std::string& path);
int32_t FileSizeOf(const std::string& name);
bool CreateDirPath(const std::string& path);
// A full name that did not exist in the directory (the file is made and
// removed again); empty on failure.
std::string MakeTempFileName(const std::string& directory);

bool AssignFileName(BinaryFile& file, const std::string& name);
bool OpenFileRetry(BinaryFile& file, uint16_t record_size);
// Creates (truncating) the bound file, open for reading and writing with
// the given record size; LastFileError set.
bool CreateFileRetry(BinaryFile& file, uint16_t record_size);
bool SeekFile(BinaryFile& file, uint32_t position);
bool ReadBlockRetry(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got);
bool WriteBlockRetry(BinaryFile& file, const void* buffer, uint16_t count);
// Closes an open file; answers the close code (0 when it was not open).
uint16_t CloseBinaryFile(BinaryFile& file);
uint16_t LockRange(BinaryFile& file, uint32_t offset, uint32_t length);
uint16_t UnlockRange(BinaryFile& file, uint32_t offset, uint32_t length);
// Up to FileRetryCount attempts, a LockRetryDelayMs pause after each 33.
uint16_t LockRangeRetry(BinaryFile& file, uint32_t offset, uint32_t length);

uint16_t ReadFileAt(const std::string& name, void* buffer, uint16_t count, uint32_t position);
uint16_t ReadFileHead(const std::string& name, void* buffer, uint16_t count);
uint16_t WriteFileAt(const std::string& name, const void* buffer, uint16_t count,
                     uint32_t position);
uint16_t WriteFileHead(const std::string& name, const void* buffer, uint16_t count);
// Grows the file (created when missing) with zero bytes in 8000-byte steps
// to at least size bytes; a longer file is left as it is.
uint16_t ExtendFileWithZeros(const std::string& name, uint32_t size);
