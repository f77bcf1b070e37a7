#include "tools/command_output.h"

void WriteErrorLine(std::ostream& err, const std::string& text) {
  std::string line = "rvqmsg: ";
  for (char c : text) {
    const unsigned char ch = static_cast<unsigned char>(c);
    line.push_back(ch < 0x20 || ch == 0x7F ? '?' : c);
  }
  err << line << '\n';
  err.flush();
}

int ReportError(std::ostream& err, const std::string& text) {
  WriteErrorLine(err, text);
  return kExitError;
}
