// The one way rvqmsg reports trouble: a line "rvqmsg: <text>" on standard
// error, with control bytes shown as '?', so that a name from a damaged
// base or an argument cannot act on the terminal. Texts are the host's
// (paths, arguments); names from inside a base are decoded before.
#pragma once

#include <ostream>
#include <string>

namespace tools {

// Exit statuses: done; check found a problem; an error (bad arguments, no
// such base or message, something that could not be read).
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;
constexpr int kExitError = 2;

// The text with every control byte as '?'.
std::string Printable(const std::string& text);
void WriteErrorLine(std::ostream& err, const std::string& text);
// WriteErrorLine, answering kExitError.
int ReportError(std::ostream& err, const std::string& text);

}  // namespace tools
