#include "tools/rvqmsg_args.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "tools/cp437_text.h"
#include "tools/rvqmsg_commands.h"

namespace tools {

namespace {

// Answers false so that a check can set the message and leave in one return.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

bool IsHelpOption(const std::string& arg) {
  return std::find(std::begin(kHelpOptions), std::end(kHelpOptions), arg) != std::end(kHelpOptions);
}

const RvqmsgCommand* FindCommand(const std::string& word) {
  for (const RvqmsgCommand& command : RvqmsgCommands()) {
    if (word == command.word) return &command;
  }
  return nullptr;
}

// The options as given: their bits, the rows in the order they first
// came, and the values of those that take one, as given (UTF-8).
struct GivenOptions {
  uint32_t bits = 0;
  std::vector<size_t> order;
  std::vector<std::optional<std::string>> value;  // by row of RvqmsgOptions()
};

// Tells the first of: an option of the commands' own kind (--from) that
// this one does not take, in the order given; an output option it does not
// take, in the order of the rows; two given that exclude each other.
bool CheckOptions(const RvqmsgCommand& command, const GivenOptions& given, std::string& error) {
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  const std::string word = command.word;
  const uint32_t refused = given.bits & ~command.options;
  for (size_t row : given.order) {
    if (!options[row].output && (refused & options[row].bit) != 0) {
      return Fail(error, word + " takes no " + options[row].name);
    }
  }
  for (const RvqmsgOption& option : options) {
    if (option.output && (refused & option.bit) != 0) {
      return Fail(error, word + " takes no " + option.name);
    }
  }
  for (size_t first = 0; first < options.size(); ++first) {
    if ((given.bits & options[first].bit) == 0) continue;
    for (size_t second = first + 1; second < options.size(); ++second) {
      if ((given.bits & options[first].excludes & options[second].bit) != 0) {
        return Fail(error, word + " takes " + options[first].name + " or " + options[second].name +
                               ", not both");
      }
    }
  }
  return true;
}

// "post needs --from NAME", or "post needs a --from NAME that is not empty".
bool FailNeeds(std::string& error, const RvqmsgCommand& command, const RvqmsgOption& option,
               bool not_empty) {
  return Fail(error, std::string(command.word) + " needs " + (not_empty ? "a " : "") + option.name +
                         " " + option.value + (not_empty ? " that is not empty" : ""));
}

// The values: each that the command needs given, none empty that may not
// be, and then each in CP437.
bool ReadValues(const RvqmsgCommand& command, const GivenOptions& given, RvqmsgArgs& parsed,
                std::string& error) {
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  for (size_t row = 0; row < options.size(); ++row) {
    const RvqmsgOption& option = options[row];
    if (option.value == nullptr) continue;
    if (!given.value[row]) {
      if ((command.needs & option.bit) != 0) return FailNeeds(error, command, option, false);
    } else if (given.value[row]->empty() && !option.may_be_empty) {
      // A message to or from nobody is a slip (an unset shell variable).
      return FailNeeds(error, command, option, true);
    }
  }
  for (size_t row = 0; row < options.size(); ++row) {
    const RvqmsgOption& option = options[row];
    if (!given.value[row]) continue;
    if (option.number != nullptr) {
      if (!ReadDecimal(*given.value[row], option.min_number, parsed.*option.number)) {
        return Fail(error, std::string(option.name) + " needs a number from " +
                               std::to_string(option.min_number) + " up, not '" +
                               *given.value[row] + "'");
      }
    } else if (!Cp437FromCommandLine(option.name, *given.value[row], parsed.*option.text, error)) {
      return false;
    }
  }
  return true;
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
  parsed = RvqmsgArgs{};
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  GivenOptions given;
  given.value.resize(options.size());
  std::vector<std::string> words;
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-5" is an operand (a number that does not read), not an option.
    const bool option = a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
    if (options_end || !option) {
      words.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (IsHelpOption(a)) {
      parsed.help = true;  // once every option is known
      continue;
    }
    if (a == kVersionOption) {
      parsed.version = true;
      return true;
    }
    size_t row = 0;
    while (row < options.size() && a != options[row].name) ++row;
    if (row == options.size()) {
      return Fail(error, "unknown option '" + a + "' (rvqmsg --help lists them)");
    }
    const RvqmsgOption& found = options[row];
    if (found.value != nullptr) {
      if (i + 1 == args.size()) return Fail(error, a + " needs " + found.value);
      if (given.value[row]) return Fail(error, a + " is given twice");
      given.value[row] = args[++i];
    } else {
      parsed.*found.flag = true;
    }
    if ((given.bits & found.bit) == 0) given.order.push_back(row);
    given.bits |= found.bit;
  }
  if (parsed.help || (!words.empty() && words[0] == "help")) {
    parsed.help = true;
    return true;
  }
  if (words.empty()) return Fail(error, "no command given (rvqmsg --help lists them)");

  const RvqmsgCommand* command = FindCommand(words[0]);
  if (command == nullptr) {
    return Fail(error, "unknown command '" + words[0] + "' (rvqmsg --help lists them)");
  }
  const std::string word = command->word;
  const size_t operands = words.size() - 1;
  size_t most = 0;
  while (most < kMaxOperands && command->operands[most].name != nullptr) ++most;
  size_t required = 0;
  while (required < most && !command->operands[required].optional) ++required;
  if (operands < required) return Fail(error, word + " needs " + command->operands[operands].name);
  if (operands > most) {
    return Fail(error, "too many arguments for " + word + ": '" + words[most + 1] + "'");
  }
  if (!CheckOptions(*command, given, error)) return false;

  parsed.command = command;
  for (size_t i = 0; i < operands; ++i) {
    if (!command->operands[i].read(words[i + 1], parsed, error)) return false;
  }
  return ReadValues(*command, given, parsed, error);
}

}  // namespace tools
