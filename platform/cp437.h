// Code page 437, the PC's character set, and Unicode: the glyph of every byte
// (line drawing, shades and blocks, accented letters, the symbols of 1-31)
// and the way back for keys typed and texts given as Unicode characters.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The Unicode code point shown for a CP437 byte (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte of a code point, or -1 when code page 437 has none: the
// way back from Cp437ToUnicode, through the same table.
int UnicodeToCp437(char32_t cp);
// Why a UTF-8 text has no CP437 form.
enum class Utf8ToCp437Fault {
  kNone,
  kNotUtf8,  // a malformed, overlong or cut sequence, a surrogate, beyond U+10FFFF
  kNoGlyph,  // a character code page 437 has no byte for
};
// The CP437 bytes of a UTF-8 text, one per character: a glyph by
// UnicodeToCp437, and a control character U+0001-U+001F or U+007F as the
// byte of the same value (the code page's control codes, whose glyphs are
// the ones shown). U+0000 counts as a character without a byte: it would
// end a stored text. On a fault cp437 is empty and bad_char holds the
// character without a byte (kNoGlyph) or 0 (kNotUtf8).
Utf8ToCp437Fault Utf8ToCp437(const std::string& utf8, std::string& cp437, char32_t& bad_char);
// Appends the UTF-8 encoding of a code point below 0x10000.
void AppendUtf8(char32_t cp, std::string& out);
// The UTF-8 encoding of Cp437ToUnicode(ch).
std::string Cp437ToUtf8(uint8_t ch);
// CP437 bytes for a terminal, as UTF-8: every byte shows as its PC glyph, so
// no byte of a message (an escape sequence, a bell) ever acts on the
// terminal; a tab stays a tab.
std::string Cp437ToTerminal(const std::string& bytes);
// A plain ASCII stand-in for terminals without UTF-8 ('+', '-', '|', '#').
char Cp437ToAscii(uint8_t ch);

}  // namespace dos
