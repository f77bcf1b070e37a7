// Texts of the message bases are CP437 bytes; rvqmsg writes them as UTF-8,
// and takes the names and subjects on its command line as UTF-8 too.
// On the terminal every byte shows as its PC glyph (dos::Cp437ToTerminal).
// In JSON the control codes stay the characters they are (the JSON writer
// escapes them) and every other byte becomes its glyph.
#pragma once

#include <string>

#include "platform/cp437.h"

namespace tools {

using dos::Cp437ToTerminal;
std::string Cp437ToJson(const std::string& bytes);

// A text from the command line in CP437, for a base: false with one line
// in error, naming the text as what ("the name", "--from"), when it is not
// UTF-8 or holds a character code page 437 has no byte for.
bool Cp437FromCommandLine(const std::string& what, const std::string& utf8, std::string& cp437,
                          std::string& error);

}  // namespace tools
