// Code page 437, the PC's character set, and Unicode: the glyph of every byte
// (line drawing, shades and blocks, accented letters, the symbols of 1-31)
// and the way back for keys typed as Unicode characters.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The Unicode code point shown for a CP437 byte (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte of a code point, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t cp);
// Appends the UTF-8 encoding of a code point below 0x10000.
void AppendUtf8(char32_t cp, std::string& out);
// The UTF-8 encoding of Cp437ToUnicode(ch).
std::string Cp437ToUtf8(uint8_t ch);
// A plain ASCII stand-in for terminals without UTF-8 ('+', '-', '|', '#').
char Cp437ToAscii(uint8_t ch);

}  // namespace dos
