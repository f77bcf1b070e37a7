// Positioned steps on an open BinaryFile that answer the DOS code of the
// step that failed (0 = done), so that callers can keep the first error.
// Positions and counts are in records of the file's record size.
#pragma once

#include <cstdint>

#include "support/file_access.h"

// Reads up to count records at position; got tells how many arrived (fewer
// at the end of the file is no failure).
uint16_t ReadRecordsAt(BinaryFile& file, uint32_t position, void* buffer, uint16_t count,
                       uint16_t& got);
// Writes count records at position (a position past the end extends the file).
uint16_t WriteRecordsAt(BinaryFile& file, uint32_t position, const void* buffer, uint16_t count);
// The size of the file in bytes.
uint16_t FileBytes(BinaryFile& file, uint32_t& bytes);
// Shortens the file to bytes (used to take back a partly done append).
uint16_t TruncateBytes(BinaryFile& file, uint32_t bytes);
