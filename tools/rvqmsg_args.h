// The command line of rvqmsg: a command, its operands, and the options
// --json, --json-lines and --raw anywhere among them ("--" ends the
// options).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RvqmsgCommand { kHelp, kList, kShow, kScan, kLastRead, kCheck };

struct RvqmsgArgs {
  RvqmsgCommand command = RvqmsgCommand::kHelp;
  std::string area;         // the AreaId
  int32_t number = 0;       // show: the message; lastread: the number to store
  bool set_number = false;  // lastread with a number
  int32_t key = 0;          // lastread: the user key
  std::string name;         // scan, in CP437
  std::string alias;        // scan: the name again when none is given
  bool json = false;        // one JSON document
  bool json_lines = false;  // one JSON object per line
  bool raw = false;
};

// False with one line of text in error when the arguments form no command:
// no or an unknown command or option, operands missing or too many, a
// number that is not decimal digits within its range, an option the command
// does not take, a name that is not UTF-8 or has no CP437 form (names are
// given in UTF-8 and kept here in CP437, as the bases hold them).
bool ParseRvqmsgArgs(const std::vector<std::string>& args, RvqmsgArgs& parsed, std::string& error);

// Decimal digits only, no sign or blank, from min up to 2147483647.
bool ReadDecimal(const std::string& text, int32_t min, int32_t& value);
