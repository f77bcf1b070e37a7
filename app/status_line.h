// StatusLine: the one way a posting run reports progress (':') and errors
// ('!'): "<marker> HH:MM:SS <text>", first on the screen at the cursor of the
// current text window (wrapping and scrolling there), then in the log. Only
// called while the log is open; a failed log write stops the program. The
// texts are those of status_texts.h.
#pragma once

#include <string>

#include "app/run_context.h"
#include "app/run_stop.h"

namespace app {

constexpr char kProgress = ':';
constexpr char kError = '!';

RunStop StatusLine(RunContext& run, char marker, const std::string& text);

}  // namespace app
