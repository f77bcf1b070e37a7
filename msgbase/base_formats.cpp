/*
 * Looks formats up by scanning kBaseFormats; the pointer lookup goes through the index lookup, so
 * both give the same entry.
 */
#include "msgbase/base_formats.h"

#include "platform/dos_text.h"

size_t BaseFormatIndex(char letter) {
  letter = dos::UpperAsciiChar(letter);
  for (size_t i = 0; i < kBaseFormats.size(); ++i) {
    if (kBaseFormats[i].letter == letter) return i;
  }
  return kBaseFormats.size();
}

const BaseFormat* FindBaseFormat(char letter) {
  const size_t i = BaseFormatIndex(letter);
  return i < kBaseFormats.size() ? &kBaseFormats[i] : nullptr;
}

std::string BaseFormatTag(const BaseFormat& format) {
  std::string tag;
  for (const char* p = format.name; *p != '\0'; ++p) {
    const char c = dos::UpperAsciiChar(*p);
    // Tests the upper-cased copy but appends the original character, so "Squish" keeps its lower
    // case.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) tag += *p;
  }
  return tag;
}
