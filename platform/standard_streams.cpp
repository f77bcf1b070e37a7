/*
 * Tells whether descriptor 2 is a terminal, by asking isatty.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

namespace dos {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace dos
