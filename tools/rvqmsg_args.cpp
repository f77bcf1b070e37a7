#include "tools/rvqmsg_args.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "tools/cp437_text.h"
#include "tools/rvqmsg_commands.h"

namespace {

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

// The options as given: each one's value, if it takes one, and the order
// in which they first came.
struct GivenOptions {
  std::vector<bool> given;                        // by row of RvqmsgOptions()
  std::vector<std::optional<std::string>> value;  // as given, UTF-8
  std::vector<size_t> order;                      // the rows, as first given
};

// A command's own options it does not take are told in the order given,
// then the output options it does not take, then two it has that exclude
// each other.
bool CheckOptions(const RvqmsgCommand& command, const GivenOptions& given, std::string& error) {
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  const std::string word = command.word;
  auto takes = [&](size_t row) { return (command.options & options[row].bit) != 0; };
  for (size_t row : given.order) {
    if (!options[row].output && !takes(row)) {
      return Fail(error, word + " takes no " + options[row].name);
    }
  }
  for (size_t row = 0; row < options.size(); ++row) {
    if (options[row].output && given.given[row] && !takes(row)) {
      return Fail(error, word + " takes no " + options[row].name);
    }
  }
  for (size_t first = 0; first < options.size(); ++first) {
    for (size_t second = first + 1; second < options.size(); ++second) {
      if (given.given[first] && given.given[second] &&
          (options[first].excludes & options[second].bit) != 0) {
        return Fail(error, word + " takes " + options[first].name + " or " + options[second].name +
                               ", not both");
      }
    }
  }
  return true;
}

// The values: each that the command needs given, none empty that may not
// be, and then each in CP437.
bool ReadValues(const RvqmsgCommand& command, const GivenOptions& given, RvqmsgArgs& parsed,
                std::string& error) {
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  const std::string word = command.word;
  for (size_t row = 0; row < options.size(); ++row) {
    const RvqmsgOption& option = options[row];
    if (option.value == nullptr) continue;
    const std::string name = std::string(option.name) + " " + option.value;
    if (!given.value[row]) {
      if ((command.needs & option.bit) != 0) return Fail(error, word + " needs " + name);
    } else if (given.value[row]->empty() && !option.may_be_empty) {
      // A message to or from nobody is a slip (an unset shell variable).
      return Fail(error, word + " needs a " + name + " that is not empty");
    }
  }
  for (size_t row = 0; row < options.size(); ++row) {
    const RvqmsgOption& option = options[row];
    if (given.value[row] &&
        !Cp437FromCommandLine(option.name, *given.value[row], parsed.*option.text, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadDecimal(const std::string& text, int32_t min, int32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseRvqmsgArgs(const std::vector<std::string>& args, RvqmsgArgs& parsed, std::string& error) {
  parsed = RvqmsgArgs{};
  const std::span<const RvqmsgOption> options = RvqmsgOptions();
  GivenOptions given{std::vector<bool>(options.size()),
                     std::vector<std::optional<std::string>>(options.size()),
                     {}};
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
    if (!given.given[row]) given.order.push_back(row);
    given.given[row] = true;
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
