// The yes/no question in a small framed window centred on row 13.
#pragma once

#include <string>

#include "ui/text_ui.h"

namespace ui {

// Shows prompt and the default answer "Yes"; reads keys until Enter or 'Y'
// (yes) or Esc or 'N' (no), in either letter case, ignoring all others;
// restores the screen under the window and answers. RestoreRegion leaves the
// text window the whole screen and the colours yellow on black.
bool AskYesNo(TextUi& ui, const std::string& prompt);

}  // namespace ui
