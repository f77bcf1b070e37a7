// The commands of rvqmsg and their options, one row each in
// rvqmsg_commands.cpp: all that the command line, --help and the usage
// errors know of them; the manual names every row (a test holds it to
// them). A new command is its row, and its handler in a file of its own,
// declared at the end here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "tools/rvqmsg_args.h"

namespace tools {

// The options, one bit each, for the commands' rows.
constexpr uint32_t kJsonOption = 1U << 0;
constexpr uint32_t kJsonLinesOption = 1U << 1;
constexpr uint32_t kRawOption = 1U << 2;
constexpr uint32_t kFromOption = 1U << 3;
constexpr uint32_t kToOption = 1U << 4;
constexpr uint32_t kSubjectOption = 1U << 5;
constexpr uint32_t kPrivateOption = 1U << 6;
constexpr uint32_t kCreateOption = 1U << 7;
constexpr uint32_t kKeepOption = 1U << 8;
constexpr uint32_t kDaysOption = 1U << 9;
constexpr uint32_t kDryRunOption = 1U << 10;
constexpr uint32_t kRenumberOption = 1U << 11;
constexpr uint32_t kMaxOption = 1U << 12;
constexpr uint32_t kSkipOption = 1U << 13;
constexpr uint32_t kQuietOption = 1U << 14;

// An option: a flag, or one that takes the next argument as its value.
struct RvqmsgOption {
  uint32_t bit = 0;
  const char* name = nullptr;   // "--from"
  const char* value = nullptr;  // "NAME"; none for a flag
  // Only how a command prints (--json): told under Options alone, not in
  // the line of each command that takes it.
  bool output = false;
  bool RvqmsgArgs::*flag = nullptr;         // where a flag is set
  std::string RvqmsgArgs::*text = nullptr;  // where a value goes, in CP437
  int32_t RvqmsgArgs::*number = nullptr;    // or a decimal value, from min_number up
  int32_t min_number = 0;
  bool may_be_empty = false;  // a value; otherwise "" is refused as a slip
  uint32_t excludes = 0;      // the options it cannot be given with
  // The lines of --help, without their indent; none: told with the next
  // row under one heading ("--from NAME, --to NAME, --subject TEXT").
  const char* help = nullptr;
};

// Reads one operand, as given, into its field of the arguments; false with
// one line in error when it does not read.
using RvqmsgOperandReader = bool (*)(const std::string& text, RvqmsgArgs& parsed,
                                     std::string& error);

struct RvqmsgOperand {
  const char* name = nullptr;  // as --help and the usage errors name it: "NUMBER"
  RvqmsgOperandReader read = nullptr;
  bool optional = false;  // may be left out, as may every operand after it
};

// Runs a command on parsed arguments, writing its output to out and its
// trouble to err, answering the exit status (command_output.h).
using RvqmsgHandler = int (*)(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);

constexpr size_t kMaxOperands = 4;

struct RvqmsgCommand {
  const char* word = nullptr;                             // "show"
  std::array<RvqmsgOperand, kMaxOperands> operands = {};  // in order; the unused have no name
  uint32_t options = 0;                                   // the options it takes
  uint32_t needs = 0;                                     // of those, the ones it cannot do without
  RvqmsgHandler run = nullptr;
  const char* help = nullptr;  // the lines of --help, without their indent
};

// In the order --help lists them.
std::span<const RvqmsgCommand> RvqmsgCommands();
std::span<const RvqmsgOption> RvqmsgOptions();

// The handlers. post, purge, pack, limits with a value, fix, link and
// lastread with a number write to a base.
int RunListCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunShowCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunScanCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunLastReadCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunCheckCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunPostCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunPurgeCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunPackCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunLimitsCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunFixCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunLinkCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);

}  // namespace tools
