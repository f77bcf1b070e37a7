// Boxes and framed windows: the 3-D box, frames of eight line styles with
// one or two titles and drop shadows, and windows that save what they cover.
// Everything is drawn cell by cell and clipped to the screen; drawing never
// scrolls. A shadow sets a cell's attribute to dark grey on black (8) and
// keeps its character.
#pragma once

#include <cstdint>
#include <string>

#include "ui/saved_region.h"
#include "ui/text_ui.h"

namespace ui {

constexpr uint8_t kShadowAttr = 0x08;
constexpr uint8_t kTitleFg = kYellow;
constexpr uint8_t kTitleBg = kBlue;

// The characters of a frame style: 1 single, 2 double, 3-6 shade and block,
// 7 double vertical with single horizontal, 8 single vertical with double
// horizontal; any other style is drawn with blanks.
struct FrameChars {
  uint8_t vertical, horizontal, top_left, top_right, bottom_left, bottom_right;
};
FrameChars FrameStyleChars(int style);

// Shadow on one cell (nothing outside the screen).
void ShadowCell(TextUi& ui, int column, int row);

// Mode 1: a plain box; mode 2 or more: a box with a footer line on row
// bottom holding footer in dark grey. Top and left lines in edge1, right and
// bottom lines in edge2, all on bg; shadow right of and below it. Leaves the
// text colour light grey on bg.
void DrawBox3D(TextUi& ui, int left, int top, int right, int bottom, int mode, uint8_t bg,
               uint8_t edge1, uint8_t edge2, const std::string& footer);

// A frame in fg on bg with a title (yellow on blue between the characters
// 181 and 198) near the left of the top line; an empty title leaves the line
// unbroken. Afterwards the text window is the interior (style 1 or more) or
// the whole rectangle (style 0 or less), with the cursor at its top-left.
void DrawFrame(TextUi& ui, int style, int left, int top, int right, int bottom,
               const std::string& title, uint8_t fg, uint8_t bg, bool shadow);
// The same with a title at each end of the top line.
void DrawFrame2(TextUi& ui, int style, int left, int top, int right, int bottom,
                const std::string& left_title, const std::string& right_title, uint8_t fg,
                uint8_t bg, bool shadow);

// Saves the rectangle and one column and row more (for the shadow) into
// buffer, clears it in fg on bg and frames it; the text window is then the
// interior. Closed with RestoreRegion(ui, buffer).
void OpenWindow(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom,
                uint8_t fg, uint8_t bg, int style, const std::string& title, bool shadow);
void OpenWindow2(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom,
                 uint8_t fg, uint8_t bg, int style, const std::string& left_title,
                 const std::string& right_title, bool shadow);

}  // namespace ui
