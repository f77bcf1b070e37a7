// A saved rectangle of the screen. The 4004-byte buffer describes itself:
// the cells row by row from the top row, each row from its left column, two
// bytes per cell (character, attribute), at most 2000 cells; then at offset
// 4000 the left column, top row, right column and bottom row. The caller owns
// the buffer. Rectangles are clipped to the screen: cells outside it are
// neither read nor written, and the stored rectangle is the clipped one.
#pragma once

#include <array>
#include <cstdint>

#include "ui/text_ui.h"

namespace ui {

struct SavedRegion {
  static constexpr int kSize = 4004;
  static constexpr int kRectOffset = 4000;
  std::array<uint8_t, kSize> bytes{};  // all zero: an empty rectangle
};

// Copies the cells of the rectangle into the buffer and stores the rectangle.
// A rectangle with nothing on the screen stores an empty one.
void SaveRegion(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom);
// Sets the text window to the whole screen and yellow on black, then writes
// the saved cells back. A stored rectangle that does not lie on the screen
// (a buffer never saved into, or damaged) writes nothing.
void RestoreRegion(TextUi& ui, const SavedRegion& buffer);

}  // namespace ui
