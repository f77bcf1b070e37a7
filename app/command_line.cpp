#include "app/command_line.h"

#include "support/text.h"

namespace app {

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// The first two characters in upper case, or empty when the argument is shorter.
std::string OptionOf(const std::string& arg) {
  return arg.size() < 2 ? std::string() : support::UpperText(arg.substr(0, 2));
}

}  // namespace

// Reads in a fixed order: blanks, one sign, one '$', digits. "-$10" gives -16, while "- 5" gives 0
// because a blank behind the sign is no digit.
int16_t ReadNodeNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Accumulate while the digits fit; a value beyond the 16-bit range stays
  // beyond it however many digits follow.
  constexpr int64_t kBeyond = 100000;
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    int d =
        base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) break;
    value = value * base + d;
    // Capped at 100000, the next step is at most 1600015, so value cannot overflow however long
    // the text is.
    if (value > kBeyond) value = kBeyond;
    ++digits;
  }
  if (digits == 0) return 0;
  // The sign comes before the range test, so -32768 passes while 32768 does not.
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return 0;
  return static_cast<int16_t>(value);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    std::string option = OptionOf(arg);
    // No return here: a later node option replaces this one, even with 0 when it is unreadable.
    if (option == "-N" || option == "/N") line.NodeNumber = ReadNodeNumber(arg.substr(2));
    if (option == "-?" || option == "/?") {
      line.mode = RunMode::kHelp;
      return line;
    }
    if (option == "-S" || option == "/S") {
      line.mode = RunMode::kSetup;
      return line;
    }
    if (arg == "--version") {
      line.mode = RunMode::kVersion;
      return line;
    }
  }
  line.mode = line.NodeNumber == 0 ? RunMode::kNoNode : RunMode::kPost;
  return line;
}

}  // namespace app
