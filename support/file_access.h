// Shared file access for the message bases: existence tests, binary files
// opened deny-none with retries on access denied, retrying byte-range locks,
// whole-file read/write steps, zero extension, unique temporary names and
// directory paths. Nothing here reports to the user; every failure comes back
// as false, a code or an empty text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"
#include "support/binary_file.h"

namespace support {

// The last code of AssignFileName, OpenFileRetry, CreateFileRetry,
// ReadBlockRetry and WriteBlockRetry (0 on success); read it right after a
// failed step. No other step here touches it.
extern uint16_t LastFileError;
// DOS access byte used by OpenFileRetry: 0x40 read only, 0x42 read/write,
// both deny none. It starts as 0x42; a caller of OpenFileRetry sets it
// first. The whole-file steps leave it at the mode they opened with, and
// nothing in the libraries reads it: their steps take the mode as an
// argument (binary_file.h).
extern uint8_t FileOpenMode;

constexpr uint32_t LockRetryDelayMs = 100;

// This layer's own codes.
constexpr uint16_t kReadMissingFile = 8888;  // ReadFileAt: no such file
constexpr uint16_t kNoWorkBuffer = 10;       // ExtendFileWithZeros: no memory

// '\' and '/' count alike as separators here. false: every trailing
// separator goes; true: trailing doubled pairs go, then one is appended
// unless there is one ("" becomes "\").
std::string AdjustTrailingBackslash(const std::string& path, bool want_backslash);
// Directory searches, never opens: any entry (mask 0x3F) ...
bool PathExists(const std::string& path);
// ... a plain file (mask 0x23: no directory, no system file) ...
bool FileExists(const std::string& name);
// ... a directory, or a bare drive or root, tested by changing to it and
// back (the current directory is the same afterwards).
bool DirExists(const std::string& path);
// Size of the first entry matching (mask 0x3F); -1 when none does.
int32_t FileSizeOf(const std::string& name);
// Makes every missing directory of the path from the top down (never a
// drive root); true when the directory exists afterwards.
bool CreateDirPath(const std::string& path);
// A full name that did not exist in the directory (the file is made and
// removed again); empty on failure.
std::string MakeTempFileName(const std::string& directory);

// BindFileName, OpenBoundFile with FileOpenMode, CreateBoundFile,
// ReadRecords and WriteRecords (binary_file.h), answering true for 0 and
// keeping the code in LastFileError.
bool AssignFileName(BinaryFile& file, const std::string& name);
bool OpenFileRetry(BinaryFile& file, uint16_t record_size);
bool CreateFileRetry(BinaryFile& file, uint16_t record_size);
bool ReadBlockRetry(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got);
bool WriteBlockRetry(BinaryFile& file, const void* buffer, uint16_t count);
// SeekRecord answering true for 0; LastFileError is not touched.
bool SeekFile(BinaryFile& file, uint32_t position);
// Byte-range locks on an open file (open for writing to lock): 0, 33 when
// another holder has the bytes, 103 when not open. The DOS answer 1 (no
// sharing support) counts as granted.
uint16_t LockRange(BinaryFile& file, uint32_t offset, uint32_t length);
uint16_t UnlockRange(BinaryFile& file, uint32_t offset, uint32_t length);
// Up to FileRetryCount attempts, a LockRetryDelayMs pause after each 33
// (the last one too): about 15 seconds before it answers 33.
uint16_t LockRangeRetry(BinaryFile& file, uint32_t offset, uint32_t length);

// Whole-file steps: bind, open (0x40 to read, 0x42 to write, left in
// FileOpenMode), seek, transfer, close; the code of the first failing step
// (a file opened is closed again). ReadFileAt answers 8888 for a missing
// file and leaves bytes beyond the end of the file as the buffer held them;
// WriteFileAt creates a missing file (count 0: only that).
uint16_t ReadFileAt(const std::string& name, void* buffer, uint16_t count, uint32_t position);
uint16_t ReadFileHead(const std::string& name, void* buffer, uint16_t count);
uint16_t WriteFileAt(const std::string& name, const void* buffer, uint16_t count,
                     uint32_t position);
uint16_t WriteFileHead(const std::string& name, const void* buffer, uint16_t count);
// Grows the file (created when missing) with zero bytes in 8000-byte steps
// to at least size bytes; a longer file is left as it is.
uint16_t ExtendFileWithZeros(const std::string& name, uint32_t size);

}  // namespace support
