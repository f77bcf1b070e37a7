// Steps on a BinaryFile that answer the DOS code of the step that failed
// (0 = done), so that callers can keep the first error: the one place in the
// JAM format where the file layer's LastFileError becomes a code.
// Positions and counts are in records of the file's record size.
#pragma once

#include <cstdint>
#include <string>

#include "support/file_access.h"

// Binds the name and opens the existing file deny-none for reading and
// writing, with the file layer's retries.
uint16_t OpenRecordFile(BinaryFile& file, const std::string& name, uint16_t record_size);
// Reads up to count records where the file stands; got tells how many
// arrived (fewer at the end of the file is no failure).
uint16_t ReadRecords(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got);
// Writes count records where the file stands.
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
