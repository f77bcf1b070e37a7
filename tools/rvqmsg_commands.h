// The commands of rvqmsg, each on parsed arguments (rvqmsg_args.h), writing
// its output to out and its trouble to err, answering the exit status
// (command_output.h). Only post and lastread with a number write to the
// base.
#pragma once

#include <ostream>

#include "tools/rvqmsg_args.h"

int RunListCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunShowCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunScanCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunLastReadCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunCheckCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
int RunPostCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err);
