/*
 * Converts text between CP437 and UTF-8: base bytes go out for JSON, command-line arguments come
 * in, with conversion faults turned into one-line messages.
 */
#include "tools/cp437_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace tools {

std::string Cp437ToJson(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t ch = static_cast<uint8_t>(c);
    // Control codes skip the glyph table, so a tab byte 0x09 comes out as U+0009.
    dos::AppendUtf8(ch < 0x20 || ch == 0x7F ? char32_t{ch} : dos::Cp437ToUnicode(ch), out);
  }
  return out;
}

bool Cp437FromCommandLine(const std::string& what, const std::string& utf8, std::string& cp437,
                          std::string& error) {
  char32_t bad = 0;
  switch (dos::Utf8ToCp437(utf8, cp437, bad)) {
    case dos::Utf8ToCp437Fault::kNone:
      return true;
    case dos::Utf8ToCp437Fault::kNotUtf8:
      // Not echoed: bytes that are not UTF-8 would show as garbage.
      error = what + " is not UTF-8 text";
      return false;
    case dos::Utf8ToCp437Fault::kNoGlyph:
      break;
  }
  // Sixteen bytes are enough: even a full 32-bit value gives "U+FFFFFFFF", ten characters and the
  // terminator.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad));
  error = what + " '" + utf8 + "' has no CP437 form: " + code + " is not in code page 437";
  return false;
}

}  // namespace tools
