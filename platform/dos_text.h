// The rules of DOS texts that every layer shares: '\' and '/' both separate
// the components of a name, and letter case touches 'A'..'Z' and 'a'..'z'
// only (bytes above 127 are never changed).
#pragma once

#include <string>

namespace dos {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// Both separators, for find_first_of and find_last_of.
constexpr char kSeparators[] = "\\/";

inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAsciiChar(c);
  return text;
}

inline std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAsciiChar(c);
  return text;
}

// The letter case of the name a file has now, given to a new name: all
// upper case when present has no lower-case letter, all lower case when it
// has no upper-case one, wanted as given otherwise (RECEIPT.1 moves to
// RECEIPT.BAK, receipt.1 to receipt.bak).
inline std::string InLetterCaseOf(const std::string& present, const std::string& wanted) {
  bool upper = false, lower = false;
  for (char c : present) {
    upper = upper || (c >= 'A' && c <= 'Z');
    lower = lower || (c >= 'a' && c <= 'z');
  }
  if (upper && !lower) return UpperAscii(wanted);
  if (lower && !upper) return LowerAscii(wanted);
  return wanted;
}

}  // namespace dos
