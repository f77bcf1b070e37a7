// Texts of the message bases are CP437 bytes; rvqmsg writes them as UTF-8.
// On the terminal every byte shows as its PC glyph, so no byte of a message
// (an escape sequence, a bell) ever acts on the terminal; a tab stays a tab.
// In JSON the control codes stay the characters they are (the JSON writer
// escapes them) and every other byte becomes its glyph.
#pragma once

#include <string>

std::string Cp437ToTerminal(const std::string& bytes);
std::string Cp437ToJson(const std::string& bytes);
