// Little-endian numbers in byte strings, for tests that build or inspect
// files from a layout without the code under test.
#pragma once

#include <cstdint>
#include <string>

namespace testkit {

inline void Le16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i > 0; --i) v = (v << 8) | static_cast<uint8_t>(s.at(at + i - 1));
  return v;
}

inline uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s.at(at)) |
                               (static_cast<uint8_t>(s.at(at + 1)) << 8));
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace testkit
