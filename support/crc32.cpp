/*
 * Computes CRC-32 a byte at a time from a table built at compile time.
 */
#include "support/crc32.h"

#include <array>

#include "support/text.h"

namespace support {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // A 1 bit shifted out folds in the polynomial: 0x80 becomes 1 after seven shifts, and the
    // eighth makes entry 128 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Step(uint8_t byte, uint32_t crc) { return kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

uint32_t JamNameCrc(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : text) crc = Crc32Step(static_cast<uint8_t>(LowerChar(ch)), crc);
  return crc;
}

}  // namespace support
