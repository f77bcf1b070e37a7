// The command line: "-N<node>" (or "/N"), "-S" setup, "-?" help; the first
// two characters of an argument decide, in any letter case, and arguments
// that fit no option are ignored. "--version", exactly so, asks for the
// version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

enum class RunMode {
  kPost,     // a posting run for NodeNumber
  kHelp,     // the first help argument met
  kSetup,    // the first setup argument met
  kVersion,  // "--version" met before any help or setup argument
  kNoNode,   // no usable node number after the last argument
};

struct CommandLine {
  RunMode mode = RunMode::kNoNode;
  int16_t NodeNumber = 0;
};

// Looks at the arguments (without the program name) in order; a help,
// setup or version argument ends the parse there, so options behind it are
// never read.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The node number in the text behind "-N": blanks skipped, an optional sign,
// then decimal digits or '$' and hexadecimal digits; the longest leading part
// that reads as a number counts ("12x" gives 12). 0 when the text does not
// begin with a number, and when the number lies outside -32768..32767: a
// node number that cannot be held is treated as unreadable rather than cut
// or wrapped into some other node's number.
int16_t ReadNodeNumber(const std::string& text);

}  // namespace app
