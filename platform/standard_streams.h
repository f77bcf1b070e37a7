// What the program's standard streams are connected to.
#pragma once

namespace dos {

// Standard error is a terminal: a progress bar may be drawn there.
bool StandardErrorIsTerminal();

}  // namespace dos
