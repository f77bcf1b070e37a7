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

}  // namespace dos
