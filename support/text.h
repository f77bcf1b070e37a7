// Text helpers shared by the message-base formats. Texts are std::string of
// 8-bit bytes; letter case rules touch 'A'..'Z' and 'a'..'z' only. Positions
// count from 1. Nothing here touches a file or global state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

char LowerChar(char ch);
std::string UpperText(const std::string& text);
// How many separators the text ends in ('\' and '/' alike): the one test
// of a path's end that every trailing-separator rule is made of.
size_t CountTrailingSeparators(const std::string& text);
// Appends a backslash unless the text is empty or already ends in '\' or '/'.
// A text of 255 characters still gets it (256): a directory name running
// into the file name after it would name another file.
void AddBackslash(std::string& text);
// Blank-trimmed decimal, or '$' and hexadecimal, with an optional sign; 0 for
// anything else or a value beyond the signed 32-bit range.
int32_t TextToLong(const std::string& text);
// The same reading, telling a failure apart from a real 0: false (value 0)
// for an empty text, a stray character or a value out of range.
bool TryTextToLong(const std::string& text, int32_t& value);
std::string LongToText(int32_t value);
// The n-th word (from 1), separators blank, tab and ';'; a word after a ';'
// comes with that semicolon in front. Empty when there are fewer words.
std::string ExtractWord(const std::string& text, uint16_t n);
std::string PadLeft(const std::string& text, char fill, uint8_t width);
std::string PadRight(const std::string& text, char fill, uint8_t width);
std::string TrimLeftChar(const std::string& text, char ch);
std::string TrimRightChar(const std::string& text, char ch);
std::string TrimChar(const std::string& text, char ch);
// Position of the last occurrence, 0 when there is none. Only the first 255
// characters count, as positions are bytes.
uint8_t LastCharPos(char ch, const std::string& text);
// The first size bytes of a fixed field, cut before the first NUL.
std::string FixedToText(const uint8_t* field, uint8_t size);
// Writes the text and a NUL (at most size bytes in all; nothing for size 0);
// the rest of the field is left as it was.
void TextToFixed(const std::string& text, uint8_t size, uint8_t* field);

}  // namespace support
