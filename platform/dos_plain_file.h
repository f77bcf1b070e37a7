// Names that must be a plain file or a directory, for input a program
// does not make itself (a door's report, a configured directory): a FIFO,
// a device or a socket is refused at once rather than waited on, and the
// refusal says what the name is.
#pragma once

#include <string>

#include "platform/dos_file.h"

namespace dos {

// Opens the existing file for reading, as OpenFile does, when it is a plain
// file (a symbolic link is followed to one). Anything else is 5, closed
// again without a byte read, with FailureReason saying what it is ("a FIFO,
// not a plain file"); the open never waits for a writer of a FIFO.
uint16_t OpenPlainFile(const std::string& name, Handle& handle);

// Why name is no directory: the system's reason ("No such file or
// directory", "Not a directory", "Permission denied" for one that may not
// be searched); empty when it is a directory this process may search.
std::string DirectoryFailure(const std::string& name);

}  // namespace dos
