// rvqmsg: lists, shows, scans and checks any message base and keeps its
// last-read numbers, through the MessageBase interface and the opener.
// Runs in-process: the arguments without the program name, the output and
// error streams; answers the exit status (0 done, 1 check found a problem,
// 2 an error, told in one line on err).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

int RunRvqmsg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of rvqmsg --help.
std::string RvqmsgHelpText();

}  // namespace tools
