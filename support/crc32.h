// CRC-32 (reflected, polynomial 0xEDB88320) and the name CRC of JAM indexes.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// One table step; neither inverts on entry nor on exit.
uint32_t Crc32Step(uint8_t byte, uint32_t crc);
// Starts at 0xFFFFFFFF, steps over the lower-cased text, no final inversion.
uint32_t JamNameCrc(const std::string& text);

}  // namespace support
