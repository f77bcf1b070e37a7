// The command line of rvqmsg: a command, its operands, and the options
// anywhere among them ("--" ends the options; an option that takes a value
// takes the next argument, whatever it is). What each command and option
// is, and takes, is a row of the tables in rvqmsg_commands.h; this reads a
// command line by them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct RvqmsgCommand;

// The options that stand for the program, not a command: --help (or -h,
// -?) prints the help and --version the version, whatever else is given.
constexpr const char* kHelpOptions[] = {"--help", "-h", "-?"};
constexpr const char* kVersionOption = "--version";

struct RvqmsgArgs {
  bool help = false;                       // print the help and nothing else
  bool version = false;                    // print the version and nothing else
  const RvqmsgCommand* command = nullptr;  // otherwise, the command to run
  std::string area;                        // the AreaId
  int32_t number = 0;                      // show: the message; lastread: the number to store
  bool set_number = false;                 // lastread with a number
  int32_t key = 0;                         // lastread: the user key
  std::string name;                        // scan, in CP437
  std::string alias;                       // scan: the name again when none is given
  bool json = false;                       // one JSON document
  bool json_lines = false;                 // one JSON object per line
  bool raw = false;
  // post: the header texts in CP437, the flags, and the text's file as
  // given on the command line ("-" for standard input).
  std::string from;
  std::string to;
  std::string subject;
  bool private_message = false;
  bool create = false;
  std::string file = "-";
  // purge, pack, limits: -1 where the option was not given. dry_run and
  // quiet serve fix and link too.
  int32_t keep = -1;
  int32_t days = -1;
  int32_t max_msgs = -1;
  int32_t skip_msgs = -1;
  bool dry_run = false;
  bool renumber = false;
  bool quiet = false;
};

// False with one line of text in error when the arguments form no command:
// no or an unknown command or option, operands missing or too many, an
// operand that does not read (a number that is not decimal digits within
// its range, a name that is empty), an option the command does not take,
// is given twice or with one it excludes, an option the command needs
// missing or empty, a name or subject that is not UTF-8 or has no CP437
// form (they are given in UTF-8 and kept here in CP437, as the bases hold
// them).
bool ParseRvqmsgArgs(const std::vector<std::string>& args, RvqmsgArgs& parsed, std::string& error);

// Decimal digits only, no sign or blank, from min up to 2147483647.
bool ReadDecimal(const std::string& text, int32_t min, int32_t& value);

}  // namespace tools
