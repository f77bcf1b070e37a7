// Fixed-width little-endian numbers in byte buffers: the byte order of every
// number in the message-base files. Encoders write exactly 2 or 4 bytes at
// dst, decoders read exactly that many at src; the caller holds the room.
// Signed fields (offsets and counts of the formats) are stored as their
// two's-complement bits.
#pragma once

#include <cstdint>

namespace support {

inline void EncodeFixed16(uint8_t* dst, uint16_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
  dst[2] = static_cast<uint8_t>(value >> 16);
  dst[3] = static_cast<uint8_t>(value >> 24);
}

inline void EncodeFixedInt32(uint8_t* dst, int32_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
  return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
         (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

inline int32_t DecodeFixedInt32(const uint8_t* src) {
  return static_cast<int32_t>(DecodeFixed32(src));
}

}  // namespace support
