/*
 * Builds prefixed error lines, flushed at once and kept to one line because newlines in the text
 * become '?'; bytes from 0x80 up pass, so UTF-8 survives.
 */
#include "tools/command_output.h"

namespace tools {

std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const unsigned char ch = static_cast<unsigned char>(c);
    shown.push_back(ch < 0x20 || ch == 0x7F ? '?' : c);
  }
  return shown;
}

void WriteErrorLine(std::ostream& err, const std::string& text) {
  err << "rvqmsg: " << Printable(text) << '\n';
  err.flush();
}

int ReportError(std::ostream& err, const std::string& text) {
  WriteErrorLine(err, text);
  return kExitError;
}

}  // namespace tools
