// Texts with inline colour codes "%FFB%": '%', three decimal digits, '%'.
// FF 0-15 is the text colour, 16-31 the colours 0-15 blinking, 32-99 light
// grey; B 0-7 the background, 8 and 9 black. A code has no width on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_ui.h"

namespace ui {

// True when a colour code starts at text[pos].
bool IsColorCode(std::string_view text, std::size_t pos);
// The attribute a colour code sets (pos must start one).
uint8_t ColorCodeAttr(std::string_view text, std::size_t pos);

// The number of characters that are not part of a colour code.
int VisibleLength(std::string_view text);
// The text padded with blanks or cut to exactly width visible characters,
// colour codes kept whole (a text of 4 characters or fewer is cut plainly).
std::string FitVisible(std::string_view text, int width);
// Writes the text at the cursor; each colour code sets the current colours
// from then on; a '%' that starts no code is written like any character.
void WriteColored(TextUi& ui, std::string_view text);

}  // namespace ui
