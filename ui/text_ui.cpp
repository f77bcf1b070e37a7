/*
 * Sets the cursor shape and the current text attribute on the screen held by the caller's TextUi.
 * ScreenInit must run before SetNormalCursor and SetInsertCursor, which pick their scan lines by
 * the monochrome flag it stores.
 */
#include "ui/text_ui.h"

namespace ui {

void ScreenInit(TextUi& ui) { ui.monochrome = ui.screen.VideoMode() == dos::kVideoModeMono; }

void SetCursorVisible(TextUi& ui, bool on) {
  if (on) {
    ui.screen.SetCursorShape(6, 7);
  } else {
    ui.screen.SetCursorShape(dos::kCursorOffStart, 0);
  }
}

void SetNormalCursor(TextUi& ui) {
  if (ui.monochrome) {
    ui.screen.SetCursorShape(12, 13);
  } else {
    ui.screen.SetCursorShape(6, 7);
  }
}

void SetInsertCursor(TextUi& ui) {
  if (ui.monochrome) {
    ui.screen.SetCursorShape(8, 13);
  } else {
    ui.screen.SetCursorShape(4, 7);
  }
}

void SetColors(TextUi& ui, uint8_t text, uint8_t background) {
  // 16 to 31 are the colours 0 to 15 blinking, as the colour codes say.
  const uint8_t fg = text >= 16 && text <= 31 ? static_cast<uint8_t>((text - 16) | 0x80) : text;
  // Text 20 arrives here as (20 - 16) | 0x80 = 0x84; values above 31 pass unchanged.
  ui.screen.SetTextColor(fg);
  ui.screen.SetTextBackground(background);
}

}  // namespace ui
