/*
 * Draws boxes and framed windows straight into screen cells, in whole-screen coordinates whatever
 * the text window is. Positions of corners, lines and titles are computed here and written through
 * small cell helpers, so drawing does not depend on the cursor. Opening a window saves the covered
 * cells, clears the rectangle and then frames it; saving any later would store the new window
 * instead of the old picture. The screen's text window and colours are shared state, and the frame
 * functions leave them set for the text that follows.
 */
#include "ui/frames.h"

#include <algorithm>

namespace ui {

namespace {

constexpr uint8_t kTitleOpen = 181;
constexpr uint8_t kTitleClose = 198;

void PutAt(TextUi& ui, int column, int row, uint8_t ch, uint8_t attr) {
  ui.screen.SetCell(column, row, dos::Cell{ch, attr});
}

void PutText(TextUi& ui, int column, int row, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    PutAt(ui, column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attr);
  }
}

// 181, blank, title, blank, 198 and one horizontal character from column.
void PutTitle(TextUi& ui, int column, int row, const std::string& title, uint8_t frame_attr,
              uint8_t horizontal) {
  const uint8_t title_attr = Attr(kTitleFg, kTitleBg);
  PutAt(ui, column, row, kTitleOpen, frame_attr);
  PutText(ui, column + 1, row, " " + title + " ", title_attr);
  // The 181 and the two blanks take three columns besides the title: with ten letters at column 7
  // the text covers 8 to 19, 198 lands on 7 + 10 + 3 = 20 and the line goes on at 21.
  const int after = column + static_cast<int>(title.size()) + 3;
  PutAt(ui, after, row, kTitleClose, frame_attr);
  PutAt(ui, after + 1, row, horizontal, frame_attr);
}

}  // namespace

FrameChars FrameStyleChars(int style) {
  switch (style) {
    case 1:
      return FrameChars{179, 196, 218, 191, 192, 217};
    case 2:
      return FrameChars{186, 205, 201, 187, 200, 188};
    case 3:
      return FrameChars{176, 176, 176, 176, 176, 176};
    case 4:
      return FrameChars{177, 177, 177, 177, 177, 177};
    case 5:
      return FrameChars{178, 178, 178, 178, 178, 178};
    case 6:
      return FrameChars{219, 219, 219, 219, 219, 219};
    case 7:
      return FrameChars{186, 196, 214, 183, 211, 189};
    case 8:
      return FrameChars{179, 205, 213, 184, 212, 190};
    default:
      return FrameChars{32, 32, 32, 32, 32, 32};
  }
}

void ShadowCell(TextUi& ui, int column, int row) {
  ui.screen.SetCellAttr(column, row, kShadowAttr);
}

void DrawBox3D(TextUi& ui, int left, int top, int right, int bottom, int mode, uint8_t bg,
               uint8_t edge1, uint8_t edge2, const std::string& footer) {
  // The cells below carry their own attributes; this background is for text written afterwards, as
  // the final SetTextColor changes only the foreground.
  ui.screen.SetTextBackground(bg);
  const uint8_t a1 = Attr(edge1, bg);
  const uint8_t a2 = Attr(edge2, bg);
  PutAt(ui, left, top, 218, a1);
  for (int col = left + 1; col <= right - 1; ++col) PutAt(ui, col, top, 196, a1);
  PutAt(ui, right, top, 191, a2);
  // The lowest row with side lines; the bottom line goes on last + 1. For rows 3 to 8, mode 1
  // gives last = 7 and the line on row 8, while mode 2 gives last = 6, the line on row 7 and row 8
  // for the footer.
  const int last = mode <= 1 ? bottom - 1 : bottom - 2;
  for (int row = top + 1; row <= last; ++row) {
    PutAt(ui, left, row, 179, a1);
    for (int col = left + 1; col <= right - 1; ++col) PutAt(ui, col, row, ' ', a1);
    PutAt(ui, right, row, 179, a2);
    ShadowCell(ui, right + 1, row);
  }
  PutAt(ui, left, last + 1, 192, a1);
  for (int col = left + 1; col <= right - 1; ++col) PutAt(ui, col, last + 1, 196, a2);
  PutAt(ui, right, last + 1, 217, a2);
  ShadowCell(ui, right + 1, last + 1);
  if (mode >= 2) {
    for (int col = left; col <= right; ++col) PutAt(ui, col, bottom, ' ', a1);
    ShadowCell(ui, right + 1, bottom);
    // w is the free width. An odd w moves the footer one column left of w / 2: in columns 10 to
    // 30, a footer of 5 characters has w = 16 and starts at 10 + 8 = 18, one of 4 has w = 17 and
    // starts at 10 + 8 - 1 = 17.
    const int w = (right - left + 1) - static_cast<int>(footer.size());
    PutText(ui, left + w / 2 - w % 2, bottom, footer, Attr(kDarkGray, bg));
  }
  for (int col = left + 1; col <= right + 1; ++col) ShadowCell(ui, col, bottom + 1);
  ui.screen.SetTextColor(kLightGray);
}

void DrawFrame(TextUi& ui, int style, int left, int top, int right, int bottom,
               const std::string& title, uint8_t fg, uint8_t bg, bool shadow) {
  // With no right title the top line is exactly the one-title line.
  DrawFrame2(ui, style, left, top, right, bottom, title, std::string(), fg, bg, shadow);
}

void DrawFrame2(TextUi& ui, int style, int left, int top, int right, int bottom,
                const std::string& left_title, const std::string& right_title, uint8_t fg,
                uint8_t bg, bool shadow) {
  // The SetWindow at the end has no effect for a frame wholly off the screen; the text window is
  // then the whole screen and not one left by an earlier caller.
  ui.screen.SetWindow(1, 1, dos::kScreenColumns, dos::kScreenRows);
  SetColors(ui, fg, bg);
  const uint8_t a = ui.screen.TextAttr();
  const FrameChars c = FrameStyleChars(style);
  const int left_len = static_cast<int>(left_title.size());
  const int right_len = static_cast<int>(right_title.size());

  PutAt(ui, left, top, c.top_left, a);
  PutAt(ui, right, top, c.top_right, a);
  PutAt(ui, left, bottom, c.bottom_left, a);
  PutAt(ui, right, bottom, c.bottom_right, a);
  if (shadow) ShadowCell(ui, right + 1, bottom);

  // The top line is laid in pieces that leave n + 4 columns for a title of n characters. With left
  // 5, right 75 and titles of 10 and 13 characters, the left one covers 7 to 20, the middle loop
  // runs from 21 to 56 and the right one covers 57 to 73. An empty title gets a plain piece
  // instead.
  PutAt(ui, left + 1, top, c.horizontal, a);
  if (left_title.empty()) {
    for (int col = left + 2; col <= left + 5; ++col) PutAt(ui, col, top, c.horizontal, a);
  }
  for (int col = left + left_len + 6; col <= right - right_len - 6; ++col) {
    PutAt(ui, col, top, c.horizontal, a);
  }
  if (right_title.empty()) {
    for (int col = right - 5; col <= right - 1; ++col) PutAt(ui, col, top, c.horizontal, a);
  }
  for (int col = left + 1; col <= right - 1; ++col) PutAt(ui, col, bottom, c.horizontal, a);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutAt(ui, left, row, c.vertical, a);
    PutAt(ui, right, row, c.vertical, a);
    if (shadow) ShadowCell(ui, right + 1, row);
  }
  if (shadow) {
    for (int col = left + 1; col <= right + 1; ++col) ShadowCell(ui, col, bottom + 1);
  }
  if (!left_title.empty()) PutTitle(ui, left + 2, top, left_title, a, c.horizontal);
  if (!right_title.empty()) PutTitle(ui, right - right_len - 5, top, right_title, a, c.horizontal);

  // A style above 8 has blank lines but still counts as framed and keeps its border cells out of
  // the text window.
  if (style >= 1) {
    ui.screen.SetWindow(left + 1, top + 1, right - 1, bottom - 1);
  } else {
    ui.screen.SetWindow(left, top, right, bottom);
  }
}

void OpenWindow(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom,
                uint8_t fg, uint8_t bg, int style, const std::string& title, bool shadow) {
  OpenWindow2(ui, buffer, left, top, right, bottom, fg, bg, style, title, std::string(), shadow);
}

void OpenWindow2(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom,
                 uint8_t fg, uint8_t bg, int style, const std::string& left_title,
                 const std::string& right_title, bool shadow) {
  SaveRegion(ui, buffer, left, top, right + 1, bottom + 1);
  ui.screen.SetWindow(left, top, right, bottom);
  // Must precede ClearWindow, which fills with the current colours. The frame writes border cells
  // only, so old text would stay inside without the clearing.
  SetColors(ui, fg, bg);
  // A window wholly off the screen leaves the text window as it was, and
  // that one must not be cleared.
  const dos::Screen& s = ui.screen;
  if (s.WindowLeft() == std::max(left, 1) && s.WindowTop() == std::max(top, 1) &&
      s.WindowRight() == std::min(right, dos::kScreenColumns) &&
      s.WindowBottom() == std::min(bottom, dos::kScreenRows)) {
    ui.screen.ClearWindow();
  }
  DrawFrame2(ui, style, left, top, right, bottom, left_title, right_title, fg, bg, shadow);
}

}  // namespace ui
