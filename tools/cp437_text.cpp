#include "tools/cp437_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace {

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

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
    AppendUtf8(ch < 0x20 || ch == 0x7F ? char32_t{ch} : dos::Cp437ToUnicode(ch), out);
  }
  return out;
}
