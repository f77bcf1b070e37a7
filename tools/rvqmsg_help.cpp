// rvqmsg --help: the rows of the commands and options (rvqmsg_commands.h)
// between the texts that stand for the whole program.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/rvqmsg.h"
#include "tools/rvqmsg_commands.h"

namespace tools {

namespace {

constexpr const char* kIntro = R"(Usage: rvqmsg COMMAND AREAID [ARGUMENTS] [OPTIONS]

Reads a message base of Ravenquill without a BBS or mail reader, posts a
text into one by hand, and looks after it: purge, pack, limits, fix, link.
AREAID names the base as in RVQUIL.DAT: a type letter F (*.MSG directory),
J (JAM) or S (Squish), either case, followed by the base path, DOS-style or
Linux:
  FC:\MAIL\USERS    F/bbs/mail/users    J/bbs/mail/users    S/bbs/mail/sysop
A JAM or Squish path names the base files without extension. list, show,
scan, check and lastread without a NUMBER only read; only post --create
makes a base.

Commands:
)";

constexpr const char* kProgramOptions = R"(  --help   this text
  --version  the version of Ravenquill
)";

constexpr const char* kClosing = R"(
Flags in list: P private, C crash, R received, S sent, A file attached,
K kill when sent, L local, H hold, D direct, F file request, Q return
receipt requested, T is a return receipt, U audit requested, X deleted,
E scanned out (Squish). Texts are written in UTF-8, each byte as its PC
(code page 437) glyph. Names given on the command line are UTF-8 too and
are looked for in code page 437; a name with a character the PC does not
have is an error.

Exit status: 0 done; 1 check found a problem (warnings alone do not count);
2 an error: a bad AreaId, no such base or message, an unknown command or
option, a malformed number, something that could not be read, or a message
that could not be posted (told in one line on standard error, after what
could be shown).
)";

// A command's help starts at column 25, an option's at 11: beside the
// command's line or the option's heading where two blanks are left, below
// it otherwise. A command's line wraps before column 80, its later lines
// under its first operand.
constexpr size_t kCommandColumn = 25;
constexpr size_t kOptionColumn = 11;
constexpr size_t kWidth = 79;

void WriteEntry(const std::string& heading, const std::string& help, size_t column,
                std::string& text) {
  const std::string first = "  " + heading;
  if (heading.find('\n') == std::string::npos && first.size() + 2 <= column) {
    text += first + std::string(column - first.size(), ' ');
  } else {
    text += first + "\n" + std::string(column, ' ');
  }
  for (size_t i = 0; i < help.size(); ++i) {
    text += help[i];
    if (help[i] == '\n') text += std::string(column, ' ');
  }
  text += '\n';
}

// "--from NAME", "--private".
std::string Spelled(const RvqmsgOption& option) {
  return option.value == nullptr ? option.name : std::string(option.name) + " " + option.value;
}

// "post AREAID --from NAME ... [FILE | -]": the operands it needs, its own
// options (those it needs bare, the others in brackets), then the operands
// it may be given.
std::string CommandLine(const RvqmsgCommand& command) {
  const auto& operands = command.operands;
  size_t count = 0;
  while (count < kMaxOperands && operands[count].name != nullptr) ++count;
  std::vector<std::string> parts;
  size_t operand = 0;
  for (; operand < count && !operands[operand].optional; ++operand) {
    parts.emplace_back(operands[operand].name);
  }
  for (const RvqmsgOption& option : RvqmsgOptions()) {
    if (option.output || (command.options & option.bit) == 0) continue;
    const std::string part = Spelled(option);
    parts.push_back((command.needs & option.bit) != 0 ? part : "[" + part + "]");
  }
  for (; operand < count; ++operand) {
    parts.push_back(std::string("[") + operands[operand].name + "]");
  }
  std::string line = command.word;
  const size_t indent = line.size() + 1;
  size_t line_width = 2 + line.size();
  for (const std::string& part : parts) {
    if (line_width + 1 + part.size() > kWidth) {
      line.append(1, '\n').append(2 + indent, ' ').append(part);
      line_width = 2 + indent + part.size();
    } else {
      line += " " + part;
      line_width += 1 + part.size();
    }
  }
  return line;
}

}  // namespace

std::string RvqmsgHelpText() {
  std::string text = kIntro;
  for (const RvqmsgCommand& command : RvqmsgCommands()) {
    WriteEntry(CommandLine(command), command.help, kCommandColumn, text);
  }
  text += "\nOptions:\n";
  std::string heading;
  for (const RvqmsgOption& option : RvqmsgOptions()) {
    if (!heading.empty()) heading += ", ";
    heading += Spelled(option);
    if (option.help == nullptr) continue;
    WriteEntry(heading, option.help, kOptionColumn, text);
    heading.clear();
  }
  return text + kProgramOptions + kClosing;
}

}  // namespace tools
