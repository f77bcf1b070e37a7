/*
 * Turns the words of a command line into an RvqmsgArgs, or into one line of error text, without
 * opening any file or base. ParseRvqmsgArgs goes through the arguments once, sorting them into
 * flags, option values and plain words, so options may stand before or after the command. Only
 * then does it look up the command, hold the words and options against that command's table row,
 * and read the operands. When it answers false, parsed may be partly filled and must not be used.
 */
#include "tools/rvqmsg_args.h"

#include <cstddef>
#include <limits>
#include <optional>

#include "tools/cp437_text.h"

namespace {

// What one command accepts. Operands are the words after the command word.
struct CommandForm {
  const char* word;
  RvqmsgCommand command;
  size_t min_operands;  // the AreaId counted
  size_t max_operands;
  // Covers --json and --json-lines alike.
  bool takes_json;
  bool takes_raw;
};

// The row number also picks the row of kOperandNames, so both tables must keep the same order.
constexpr CommandForm kCommands[] = {
    {"list", RvqmsgCommand::kList, 1, 1, true, false},
    {"show", RvqmsgCommand::kShow, 2, 2, true, true},
    {"scan", RvqmsgCommand::kScan, 2, 3, true, false},
    {"lastread", RvqmsgCommand::kLastRead, 2, 3, false, false},
    {"check", RvqmsgCommand::kCheck, 1, 1, false, false},
    {"post", RvqmsgCommand::kPost, 1, 2, false, false},
};

// Names the first missing operand in an error: "show F/mail" has one operand, so index 1 gives
// "show needs NUMBER". Only entries below min_operands are looked up.
const char* const kOperandNames[][3] = {
    {"AREAID", "", ""},          {"AREAID", "NUMBER", ""}, {"AREAID", "NAME", "ALIAS"},
    {"AREAID", "KEY", "NUMBER"}, {"AREAID", "", ""},       {"AREAID", "FILE", ""},
};

// The options of post that take a value, and the value's name.
struct ValueOption {
  const char* option;
  const char* value;
};
// kFrom, kTo and kSubject are positions in this table and must follow its order.
constexpr ValueOption kPostValues[] = {{"--from", "NAME"}, {"--to", "NAME"}, {"--subject", "TEXT"}};
constexpr size_t kFrom = 0;
constexpr size_t kTo = 1;
constexpr size_t kSubject = 2;

// Answers false so that a check can set the message and leave in one return.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The values of --from, --to and --subject, all needed, in CP437.
bool ReadPostValues(const std::optional<std::string> (&values)[std::size(kPostValues)],
                    RvqmsgArgs& parsed, std::string& error) {
  // Presence is checked for all three before any is converted, so a missing --subject is told
  // before a character in --from that has no CP437 form.
  for (size_t i = 0; i < std::size(kPostValues); ++i) {
    const std::string option = kPostValues[i].option;
    if (!values[i]) return Fail(error, "post needs " + option + " " + kPostValues[i].value);
    // A message to or from nobody is a slip (an unset shell variable); a
    // subject may be empty.
    if (i != kSubject && values[i]->empty()) {
      return Fail(error, "post needs a " + option + " NAME that is not empty");
    }
  }
  // The && stops at the first value that fails, leaving the later ones unconverted.
  return Cp437FromCommandLine("--from", *values[kFrom], parsed.from, error) &&
         Cp437FromCommandLine("--to", *values[kTo], parsed.to, error) &&
         Cp437FromCommandLine("--subject", *values[kSubject], parsed.subject, error);
}

}  // namespace

// Takes digits only, no sign or space; value is left alone on failure.
bool ReadDecimal(const std::string& text, int32_t min, int32_t& value) {
  // Ten digits are enough for 2147483647, and even 9999999999 fits the int64_t sum, so the loop
  // cannot overflow. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Catches ten-digit numbers past int32_t, such as 2147483648.
  if (v < min || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseRvqmsgArgs(const std::vector<std::string>& args, RvqmsgArgs& parsed, std::string& error) {
  // Clears what an earlier parse may have left in the caller's struct.
  parsed = RvqmsgArgs{};
  std::vector<std::string> words;
  bool help = false;
  bool options_end = false;
  std::optional<std::string> values[std::size(kPostValues)];  // as given, UTF-8
  std::string post_option;                                    // the first option only post takes
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-5" is an operand (a number that does not read), not an option.
    const bool option = a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
    size_t value = 0;
    while (value < std::size(kPostValues) && a != kPostValues[value].option) ++value;
    if (!options_end && option && value < std::size(kPostValues)) {
      if (i + 1 == args.size()) return Fail(error, a + " needs " + kPostValues[value].value);
      if (values[value]) return Fail(error, a + " is given twice");
      // The next argument is taken whatever it looks like, so a subject may begin with a dash.
      values[value] = args[++i];
      if (post_option.empty()) post_option = a;
    } else if (!options_end && option) {
      if (a == "--") {
        // Later arguments are all operands, even "--raw". A lone "-" is too short to be an option
        // and is always an operand.
        options_end = true;
      } else if (a == "--private") {
        parsed.private_message = true;
        if (post_option.empty()) post_option = a;
      } else if (a == "--create") {
        parsed.create = true;
        if (post_option.empty()) post_option = a;
      } else if (a == "--json") {
        parsed.json = true;
      } else if (a == "--json-lines") {
        parsed.json_lines = true;
      } else if (a == "--raw") {
        parsed.raw = true;
      } else if (a == "--help" || a == "-h" || a == "-?") {
        // Only noted: an unknown option further on is still an error, and a later --version wins.
        help = true;
      } else if (a == "--version") {
        parsed.command = RvqmsgCommand::kVersion;
        // Leaves at once; arguments after it are not looked at.
        return true;
      } else {
        return Fail(error, "unknown option '" + a + "' (rvqmsg --help lists them)");
      }
    } else {
      words.push_back(a);
    }
  }
  if (help || (!words.empty() && words[0] == "help")) {
    parsed.command = RvqmsgCommand::kHelp;
    return true;
  }
  if (words.empty()) return Fail(error, "no command given (rvqmsg --help lists them)");

  size_t which = 0;
  while (which < std::size(kCommands) && words[0] != kCommands[which].word) ++which;
  if (which == std::size(kCommands)) {
    return Fail(error, "unknown command '" + words[0] + "' (rvqmsg --help lists them)");
  }
  const CommandForm& form = kCommands[which];
  const std::string command = form.word;
  const size_t operands = words.size() - 1;
  if (operands < form.min_operands) {
    return Fail(error, command + " needs " + kOperandNames[which][operands]);
  }
  if (operands > form.max_operands) {
    // words[0] is the command, so the first surplus operand sits at max_operands + 1: for "list A
    // B" that is words[2], "B".
    return Fail(error,
                "too many arguments for " + command + ": '" + words[form.max_operands + 1] + "'");
  }
  // Can be checked only now, since the options may have come before the command word.
  if (!post_option.empty() && form.command != RvqmsgCommand::kPost) {
    return Fail(error, command + " takes no " + post_option);
  }
  if (parsed.json && !form.takes_json) return Fail(error, command + " takes no --json");
  if (parsed.json_lines && !form.takes_json) return Fail(error, command + " takes no --json-lines");
  if (parsed.raw && !form.takes_raw) return Fail(error, command + " takes no --raw");
  if (parsed.json && parsed.json_lines) {
    return Fail(error, command + " takes --json or --json-lines, not both");
  }
  if ((parsed.json || parsed.json_lines) && parsed.raw) {
    // Naming show outright is right because it alone has takes_raw; --raw with another command was
    // refused above.
    return Fail(error, std::string("show takes ") + (parsed.json ? "--json" : "--json-lines") +
                           " or --raw, not both");
  }

  parsed.command = form.command;
  // Exists because every row asks for at least one operand.
  parsed.area = words[1];
  switch (form.command) {
    case RvqmsgCommand::kShow:
      if (!ReadDecimal(words[2], 1, parsed.number)) {
        return Fail(error, "message number '" + words[2] + "' is not a number from 1 up");
      }
      break;
    case RvqmsgCommand::kScan:
      if (words[2].empty()) return Fail(error, "scan needs a NAME that is not empty");
      if (!Cp437FromCommandLine("the name", words[2], parsed.name, error)) return false;
      // Without ALIAS both fields hold the same name, so only NAME counts.
      parsed.alias = parsed.name;
      if (operands == 3 && !Cp437FromCommandLine("the alias", words[3], parsed.alias, error)) {
        return false;
      }
      break;
    case RvqmsgCommand::kLastRead:
      if (!ReadDecimal(words[2], 0, parsed.key)) {
        return Fail(error, "user key '" + words[2] + "' is not a number from 0 up");
      }
      if (operands == 3) {
        if (!ReadDecimal(words[3], 0, parsed.number)) {
          return Fail(error, "last-read number '" + words[3] + "' is not a number from 0 up");
        }
        // Tells a stored 0 from no number given.
        parsed.set_number = true;
      }
      break;
    case RvqmsgCommand::kPost:
      // With no operand file keeps its default, which stands for standard input.
      if (operands == 2) parsed.file = words[2];
      return ReadPostValues(values, parsed, error);
    // list and check have only the AreaId, already stored.
    default:
      break;
  }
  return true;
}
