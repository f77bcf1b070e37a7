// The rows of rvqmsg's commands and options: each complete, so that a new
// row cannot leave the parser without a reader or --help without a line,
// and each named in the manual, where the sysop looks them up.
#include "tools/rvqmsg_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/temp_dir.h"
#include "tools/rvqmsg.h"

using tools::kHelpOptions;
using tools::RvqmsgCommand;
using tools::RvqmsgCommands;
using tools::RvqmsgOption;
using tools::RvqmsgOptions;

namespace rvqmsg_test {
namespace {

size_t OperandCount(const RvqmsgCommand& command) {
  return static_cast<size_t>(
      std::find_if(command.operands.begin(), command.operands.end(),
                   [](const tools::RvqmsgOperand& operand) { return operand.name == nullptr; }) -
      command.operands.begin());
}

// The words of a text, split at blanks, quotes, brackets and punctuation.
std::set<std::string> Words(const std::string& text) {
  static const std::regex separators(R"([\s"\[\]|,:;()]+)");
  std::set<std::string> words;
  for (std::sregex_token_iterator i(text.begin(), text.end(), separators, -1), end; i != end; ++i) {
    if (i->length() > 0) words.insert(i->str());
  }
  return words;
}

// The commands that take an option.
std::vector<std::string> CommandsTaking(const RvqmsgOption& option) {
  std::vector<std::string> words;
  for (const RvqmsgCommand& command : RvqmsgCommands()) {
    if ((command.options & option.bit) != 0) words.emplace_back(command.word);
  }
  return words;
}

TEST(RvqmsgCommands, EveryRowIsComplete) {
  uint32_t bits = 0;
  std::set<std::string> names(std::begin(kHelpOptions), std::end(kHelpOptions));
  names.insert(tools::kVersionOption);
  for (const RvqmsgOption& option : RvqmsgOptions()) {
    ASSERT_NE(option.name, nullptr);
    SCOPED_TRACE(option.name);
    EXPECT_TRUE(std::regex_match(option.name, std::regex("--[a-z][a-z-]*")));
    EXPECT_TRUE(names.insert(option.name).second) << "named twice";
    EXPECT_EQ(std::popcount(option.bit), 1);
    EXPECT_EQ(bits & option.bit, 0u) << "its bit is another's";
    bits |= option.bit;
    // A flag is set, a value stored: one of the two, and where.
    EXPECT_EQ(option.value == nullptr, option.flag != nullptr);
    EXPECT_EQ(option.value != nullptr, (option.text != nullptr) != (option.number != nullptr));
    EXPECT_FALSE(CommandsTaking(option).empty()) << "no command takes it";
  }
  ASSERT_FALSE(RvqmsgOptions().empty());
  EXPECT_NE(RvqmsgOptions().back().help, nullptr) << "the last option has no help";
  // Each option's help names every command that takes it, as "list," or
  // "list:"; the options without help of their own are told by the next.
  for (size_t row = 0; row < RvqmsgOptions().size(); ++row) {
    const RvqmsgOption& option = RvqmsgOptions()[row];
    SCOPED_TRACE(option.name);
    size_t told = row;
    while (told + 1 < RvqmsgOptions().size() && RvqmsgOptions()[told].help == nullptr) ++told;
    const std::string help = RvqmsgOptions()[told].help;
    for (const std::string& word : CommandsTaking(option)) {
      EXPECT_TRUE(std::regex_search(help, std::regex("\\b" + word + "[,:]"))) << word;
    }
  }

  std::set<std::string> words;
  for (const RvqmsgCommand& command : RvqmsgCommands()) {
    ASSERT_NE(command.word, nullptr);
    SCOPED_TRACE(command.word);
    EXPECT_TRUE(std::regex_match(command.word, std::regex("[a-z]+")));
    EXPECT_TRUE(words.insert(command.word).second) << "named twice";
    EXPECT_NE(std::string(command.word), "help") << "help is the word for --help";
    EXPECT_NE(command.run, nullptr);
    EXPECT_NE(command.help, nullptr);
    EXPECT_EQ(command.options & ~bits, 0u) << "it takes an option with no row";
    EXPECT_EQ(command.needs & ~command.options, 0u) << "it needs an option it does not take";
    const size_t count = OperandCount(command);
    EXPECT_GE(count, 1u);
    for (size_t i = 0; i < command.operands.size(); ++i) {
      const tools::RvqmsgOperand& operand = command.operands[i];
      SCOPED_TRACE(i);
      if (i >= count) {
        EXPECT_EQ(operand.read, nullptr) << "a reader after the last operand";
        continue;
      }
      EXPECT_NE(operand.read, nullptr);
      if (i > 0) {
        EXPECT_TRUE(operand.optional || !command.operands[i - 1].optional)
            << "a needed operand after an optional one";
      }
    }
  }

  // Every line of --help fits an 80-column terminal with the cursor after it.
  std::istringstream help(tools::RvqmsgHelpText());
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
}

// The manual's source, with groff's font escapes taken out and "\-" as "-".
std::string ManualPage() {
  std::string page = testkit::ReadHostFile(std::string(RVQ_SOURCE_DIR) + "/man/rvqmsg.1.in");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

// The text of a section of the page, from its .SH line to the next.
std::string Section(const std::string& page, const std::string& name) {
  const size_t start = page.find("\n.SH " + name + "\n");
  if (start == std::string::npos) return "";
  return page.substr(start + 1, page.find("\n.SH ", start + 1) - start);
}

// The items of a section: each .TP's heading line (the one after it), its
// first word after the font macro ("list" of ".BI list \" areaid\"") and all
// its words, and the text up to the next .TP.
struct ManualItem {
  std::string first;
  std::set<std::string> heading;
  std::string text;
};
std::vector<ManualItem> Items(const std::string& section) {
  std::vector<ManualItem> items;
  size_t at = section.find("\n.TP\n");
  while (at != std::string::npos) {
    const size_t heading = at + 5;
    const size_t next = section.find("\n.TP\n", heading);
    const size_t eol = section.find('\n', heading);
    const std::string line = section.substr(heading, eol - heading);
    std::smatch first;
    std::regex_search(line, first, std::regex(R"(^(?:\.[A-Z]+ )?"?([^\s"]+))"));
    items.push_back({first[1].str(), Words(line),
                     section.substr(heading, next == std::string::npos ? next : next - heading)});
    at = next;
  }
  return items;
}

// The lines of SYNOPSIS by command: from ".B rvqmsg WORD" to the next .br.
std::map<std::string, std::string> SynopsisByCommand(const std::string& section) {
  std::map<std::string, std::string> lines;
  static const std::regex line(R"(\.B rvqmsg ([a-z]+)\n((?:[^\n]*\n)*?)\.br\n)");
  for (std::sregex_iterator i(section.begin(), section.end(), line), end; i != end; ++i) {
    lines[(*i)[1].str()] = (*i)[2].str();
  }
  return lines;
}

TEST(RvqmsgCommands, TheManualNamesEveryCommandAndOption) {
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty()) << "no man/rvqmsg.1.in";
  const std::map<std::string, std::string> synopsis = SynopsisByCommand(Section(page, "SYNOPSIS"));
  const std::vector<ManualItem> commands = Items(Section(page, "COMMANDS"));
  const std::vector<ManualItem> options = Items(Section(page, "OPTIONS"));
  std::set<std::string> listed;  // under COMMANDS
  for (const ManualItem& item : commands) listed.insert(item.first);
  auto option_item = [&](const std::string& name) {
    return std::find_if(options.begin(), options.end(),
                        [&](const ManualItem& item) { return item.heading.count(name) != 0; });
  };

  std::set<std::string> words;
  for (const RvqmsgCommand& command : RvqmsgCommands()) {
    SCOPED_TRACE(command.word);
    words.insert(command.word);
    EXPECT_EQ(listed.count(command.word), 1u) << "not under COMMANDS";
    const auto line = synopsis.find(command.word);
    ASSERT_TRUE(line != synopsis.end()) << "not in the SYNOPSIS";
    // Its line there names its operands (by their first word: "file" of
    // "FILE | -") and exactly the options it takes.
    const std::set<std::string> named = Words(line->second);
    for (size_t i = 0; i < OperandCount(command); ++i) {
      std::string operand = command.operands[i].name;
      operand = operand.substr(0, operand.find(' '));
      std::transform(operand.begin(), operand.end(), operand.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      EXPECT_EQ(named.count(operand), 1u) << operand;
    }
    std::set<std::string> taken;
    for (const RvqmsgOption& option : RvqmsgOptions()) {
      if ((command.options & option.bit) != 0) taken.insert(option.name);
    }
    std::set<std::string> shown;
    std::copy_if(named.begin(), named.end(), std::inserter(shown, shown.end()),
                 [](const std::string& w) { return w.rfind("--", 0) == 0; });
    EXPECT_EQ(shown, taken);
  }
  // And the manual tells of no command or option that is not a row.
  for (const auto& [word, line] : synopsis) EXPECT_EQ(words.count(word), 1u) << word;
  for (const std::string& word : listed) EXPECT_EQ(words.count(word), 1u) << word;

  std::set<std::string> names(std::begin(kHelpOptions), std::end(kHelpOptions));
  names.insert(tools::kVersionOption);
  for (const std::string& name : names) {
    EXPECT_TRUE(option_item(name) != options.end()) << name << " is not under OPTIONS";
  }
  for (const RvqmsgOption& option : RvqmsgOptions()) {
    SCOPED_TRACE(option.name);
    names.insert(option.name);
    const auto item = option_item(option.name);
    ASSERT_TRUE(item != options.end()) << "not under OPTIONS";
    // Its entry says which commands take it.
    const std::set<std::string> told = Words(item->text);
    for (const std::string& word : CommandsTaking(option)) {
      EXPECT_EQ(told.count(word), 1u) << word;
    }
  }
  for (const ManualItem& item : options) {
    for (const std::string& word : item.heading) {
      if (word[0] == '-') {
        EXPECT_EQ(names.count(word), 1u) << word << " is no option of rvqmsg";
      }
    }
  }
}

}  // namespace
}  // namespace rvqmsg_test
