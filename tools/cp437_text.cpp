#include "tools/cp437_text.h"

#include <cstdint>

#include "platform/cp437.h"

std::string Cp437ToTerminal(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t ch = static_cast<uint8_t>(c);
    if (ch == '\t') {
      out.push_back('\t');
    } else {
      out += dos::Cp437ToUtf8(ch);
    }
  }
  return out;
}

std::string Cp437ToJson(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t ch = static_cast<uint8_t>(c);
    dos::AppendUtf8(ch < 0x20 || ch == 0x7F ? char32_t{ch} : dos::Cp437ToUnicode(ch), out);
  }
  return out;
}
