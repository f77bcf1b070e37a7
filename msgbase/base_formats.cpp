/*
 * Reduces a format's name to its ASCII letters and digits.
 */
#include "msgbase/base_formats.h"

#include "platform/dos_text.h"

namespace msgbase {

std::string BaseFormatTag(const BaseFormat& format) {
  std::string tag;
  for (const char* p = format.name; *p != '\0'; ++p) {
    const char c = dos::UpperAsciiChar(*p);
    // Tested in upper case but added as spelt, so Squish keeps its small letters.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) tag += *p;
  }
  return tag;
}

}  // namespace msgbase
