// Byte strings for tests that build or inspect files from a layout without
// the code under test: little-endian numbers in them (support/little_endian.h
// on std::string, with its bounds checked), and raw records as them.
#pragma once

#include <cstdint>
#include <string>

#include "support/little_endian.h"

namespace testkit {

// n bytes of a record as a byte string, to compare with the layout.
inline std::string Bytes(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

inline void Le16(std::string& out, uint32_t v) {
  uint8_t bytes[2];
  support::EncodeFixed16(bytes, static_cast<uint16_t>(v));
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline void Le32(std::string& out, uint32_t v) {
  uint8_t bytes[4];
  support::EncodeFixed32(bytes, v);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The count bytes at `at`; throws std::out_of_range past the end, so a test
// reading beyond a file fails instead of reading garbage.
inline const uint8_t* BytesAt(const std::string& s, size_t at, size_t count) {
  static_cast<void>(s.at(at + count - 1));
  return reinterpret_cast<const uint8_t*>(s.data() + at);
}

inline uint32_t Get32(const std::string& s, size_t at) {
  return support::DecodeFixed32(BytesAt(s, at, 4));
}

inline uint16_t Get16(const std::string& s, size_t at) {
  return support::DecodeFixed16(BytesAt(s, at, 2));
}

inline void Put16(std::string& s, size_t at, uint32_t v) {
  static_cast<void>(s.at(at + 1));
  support::EncodeFixed16(reinterpret_cast<uint8_t*>(s.data() + at), static_cast<uint16_t>(v));
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
  static_cast<void>(s.at(at + 3));
  support::EncodeFixed32(reinterpret_cast<uint8_t*>(s.data() + at), v);
}

}  // namespace testkit
