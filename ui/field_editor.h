// The one-line field editor and its colour-code dialog. The field starts at
// the cursor; the editor reads keys from ui.keyboard until Enter or Esc and
// works with the settings in ui.editor, which it leaves as it found them
// except for ui.editor.escaped.
#pragma once

#include <string>

#include "ui/text_ui.h"

namespace ui {

// Edits text in place; max_length L is 1 to 255 (clamped). Insert and
// overwrite mode, Home/End/Left/Right, Ctrl-Left/Ctrl-Right word moves,
// Backspace, Del, Ins, Ctrl-End, Ctrl-P for a colour code; horizontal
// scrolling when 0 < display width < L. Enter keeps the text (path mode
// appends a backslash to a non-empty text that ends in none); Esc gives back
// the starting text, or an empty one with esc_empties. Afterwards the field
// shows the result in the display colours, the cursor is back at the field
// start, the colours are the caller's, and the cursor is hidden. Answers true
// (and sets ui.editor.escaped) when Esc ended the edit. The text grows beyond
// L only through inserted colour codes; callers cut it to their field size.
bool EditField(TextUi& ui, std::string& text, int max_length);

// The "Color" dialog: asks for a three-digit colour sequence (starting at
// "070") and answers it, or an empty text after Esc. Puts back the caller's
// text window, cursor and editor settings.
std::string EnterColorCode(TextUi& ui);

}  // namespace ui
