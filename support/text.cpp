/*
 * Reads numbers, words and fixed fields out of byte strings and shapes text for writing back.
 * TryTextToLong does the number parsing and TextToLong only turns its failure into 0; TrimChar is
 * the left trim followed by the right one; AddBackslash relies on the separator count. Widths,
 * field sizes and positions are bytes, so 255 is their ceiling, while the texts themselves may be
 * longer.
 */
#include "support/text.h"

#include <cstring>

#include "platform/dos_text.h"

namespace support {

namespace {

bool IsWordSeparator(char ch) { return ch == ' ' || ch == '\t' || ch == ';'; }

// Gives -1 for a character outside the base, which makes TryTextToLong reject the whole text: 'F'
// is 15 with hex and -1 without.
int DigitValue(char ch, bool hex) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (!hex) return -1;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

char LowerChar(char ch) { return dos::LowerAsciiChar(ch); }

std::string UpperText(const std::string& text) { return dos::UpperAscii(text); }

size_t CountTrailingSeparators(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && dos::IsSeparator(text[text.size() - 1 - n])) ++n;
  return n;
}

void AddBackslash(std::string& text) {
  if (!text.empty() && CountTrailingSeparators(text) == 0) text.push_back('\\');
}

bool TryTextToLong(const std::string& text, int32_t& value) {
  // Set before any return, so a failure never leaves the caller's old value behind.
  value = 0;
  const std::string s = TrimChar(text, ' ');
  size_t i = 0;
  bool negative = false;
  // The sign comes before the '$': "-$10" is -16, but "$-10" fails because '-' is no digit.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == s.size()) return false;  // no digits at all
  const int64_t base = hex ? 16 : 10;
  // The magnitude may reach 2^31 for the most negative value.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int digit = DigitValue(s[i], hex);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    // Tested after each digit, so the magnitude stays below 2^36 and no length of text can
    // overflow the 64 bits.
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int32_t TextToLong(const std::string& text) {
  int32_t value = 0;
  return TryTextToLong(text, value) ? value : 0;
}

std::string LongToText(int32_t value) { return std::to_string(value); }

std::string ExtractWord(const std::string& text, uint16_t n) {
  size_t i = 0;
  uint32_t count = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWordSeparator(text[i])) ++i;
    if (i == text.size()) break;
    size_t start = i;
    while (i < text.size() && !IsWordSeparator(text[i])) ++i;
    // Counting starts at 1, so n = 0 matches no word and the result is empty. The counter is wider
    // than n and does not wrap back to it after 65535 words.
    if (++count == n) {
      std::string word = text.substr(start, i - start);
      // A word right after a semicolon keeps it: "AREA ;note" has ";note".
      if (start > 0 && text[start - 1] == ';') word.insert(word.begin(), ';');
      return word;
    }
  }
  return std::string();
}

std::string PadLeft(const std::string& text, char fill, uint8_t width) {
  if (text.size() < width) return std::string(width - text.size(), fill) + text;
  // A text that is too long loses its right end here too: "123" at width 2 gives "12".
  return text.substr(0, width);
}

std::string PadRight(const std::string& text, char fill, uint8_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, fill);
  return out;
}

std::string TrimLeftChar(const std::string& text, char ch) {
  size_t start = text.find_first_not_of(ch);
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string TrimRightChar(const std::string& text, char ch) {
  size_t end = text.find_last_not_of(ch);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimChar(const std::string& text, char ch) {
  return TrimRightChar(TrimLeftChar(text, ch), ch);
}

uint8_t LastCharPos(char ch, const std::string& text) {
  // Starting at 255 at most keeps the cast exact, and ending above 0 leaves 0 free to mean not
  // found.
  for (size_t pos = text.size() < 255 ? text.size() : 255; pos > 0; --pos) {
    if (text[pos - 1] == ch) return static_cast<uint8_t>(pos);
  }
  return 0;
}

std::string FixedToText(const uint8_t* field, uint8_t size) {
  if (size == 0) return std::string();
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(field, 0, size));
  // A field filled to its last byte has no NUL, and then all size bytes are the text.
  size_t length = nul ? static_cast<size_t>(nul - field) : size;
  return std::string(reinterpret_cast<const char*>(field), length);
}

void TextToFixed(const std::string& text, uint8_t size, uint8_t* field) {
  if (size == 0) return;
  // One byte is kept for the NUL: with size 8 a text of 7 fits whole, and one of 8 or more is cut
  // to 7.
  size_t length = text.size() < size ? text.size() : size - 1u;
  std::memcpy(field, text.data(), length);
  field[length] = 0;
}

}  // namespace support
