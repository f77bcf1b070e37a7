// The context every screen operation of ui/ works in: the screen it draws on,
// the keyboard it reads, the editor settings shared by all fields and the
// adapter kind found by ScreenInit. There are no globals: every operation
// takes the TextUi of its caller, and the caller owns screen and keyboard.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/editor_settings.h"

namespace ui {

// The PC text colours by number.
enum Color : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The attribute byte of text colour fg (0-15) on background bg (0-7).
constexpr uint8_t Attr(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15));
}

struct TextUi {
  TextUi(dos::Screen& s, dos::Keyboard& k) : screen(s), keyboard(k) {}
  dos::Screen& screen;
  dos::Keyboard& keyboard;
  EditorSettings editor;
  bool monochrome = false;  // from ScreenInit: video mode 7
};

// Finds the adapter kind from the screen's video mode (called once at start).
void ScreenInit(TextUi& ui);
// Visible (scan lines 6 to 7) or hidden (start 32, end 0).
void SetCursorVisible(TextUi& ui, bool on);
// Overwrite shape: 6-7 on colour, 12-13 on monochrome.
void SetNormalCursor(TextUi& ui);
// Insert shape: 4-7 on colour, 8-13 on monochrome.
void SetInsertCursor(TextUi& ui);
// Current attribute: text colour 0-15 (16-31: 0-15 blinking), background 0-7.
void SetColors(TextUi& ui, uint8_t text, uint8_t background);

}  // namespace ui
