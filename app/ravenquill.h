// The program: reads the command line, then shows the help text, runs setup
// mode, or performs a posting run for the node given. Works on the screen
// and keyboard it is handed and on RVQUIL.DAT and RVQUIL.LOG in the program
// directory it is given (main() takes it from dos::ProgramDirectory).
// Exits nothing: answers the exit status, 0 on every handled way out; on an
// unexpected input/output failure the status is the DOS error code and
// *failure (when given) receives one line naming the file and the code, for
// main() to write on standard error.
#pragma once

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace app {

// args without the program name; program_dir with or without a trailing
// separator.
int RunRavenquill(const std::vector<std::string>& args, const std::string& program_dir,
                  dos::Screen& screen, dos::Keyboard& keyboard, std::string* failure = nullptr);

}  // namespace app
