/*
 * Checks boxes, frames and windows by drawing them and reading cells, row text, the text window
 * and the current attribute back from the screen object. The fixture ties one screen and one
 * scripted keyboard to the text interface, so what a call draws through ui_ is read from screen_.
 * Tests that loop over styles or footers build a separate screen for each case, so that leftovers
 * of one case cannot satisfy the next. Expected columns follow from the lengths of the titles and
 * footers, so changing a text means working them out again.
 */
#include "ui/frames.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

class FramesTest : public ::testing::Test {
 protected:
  dos::Cell At(int col, int row) const { return screen_.GetCell(col, row); }
  // The characters of row from left to right as CP437 bytes.
  std::string Row(int row, int left, int right) const { return screen_.RowText(row, left, right); }
  static std::string Times(int n, uint8_t ch) {
    return std::string(static_cast<std::size_t>(n), static_cast<char>(ch));
  }
  // Times(n, ch) between the characters that end a line.
  static std::string Between(const char* left, int n, uint8_t ch, const char* right) {
    std::string line = left;
    line += Times(n, ch);
    return line + right;
  }

  // Members are constructed in the order of declaration, so the screen and the keyboard must stay
  // above ui_, which is built from them.
  dos::Screen screen_;
  dos::ScriptedKeyboard keys_;
  TextUi ui_{screen_, keys_};
};

TEST_F(FramesTest, FrameWithTitleAndShadow) {
  // A recognisable pattern under the shadow, whose characters must stay.
  for (int row = 1; row <= 25; ++row) {
    // 0x17 differs from the frame's 0x03, the title's 0x1E and the shadow's 0x08, so a cell that
    // still has it was not touched.
    for (int col = 1; col <= 80; ++col) screen_.SetCell(col, row, dos::Cell{'.', 0x17});
  }
  DrawFrame(ui_, 8, 5, 7, 75, 22, "Ravenquill", kCyan, kBlack, true);

  // An attribute holds the background in its high hex digit and the foreground in its low one:
  // 0x03 is cyan on black.
  EXPECT_EQ(At(5, 7), (dos::Cell{213, 0x03}));
  EXPECT_EQ(At(75, 7), (dos::Cell{184, 0x03}));
  EXPECT_EQ(At(5, 22), (dos::Cell{212, 0x03}));
  EXPECT_EQ(At(75, 22), (dos::Cell{190, 0x03}));
  // Column 6 is one past the corner: a line character there, 181 (B5) on 7, the title with its
  // blanks on 8 to 19, 198 (C6) on 20 and the line again on 21.
  EXPECT_EQ(Row(7, 6, 21), "\xCD\xB5 Ravenquill \xC6\xCD");
  EXPECT_EQ(At(7, 7).attr, 0x03);  // 181 in the frame colours
  EXPECT_EQ(At(8, 7).attr, 0x1E);  // blank, title, blank in yellow on blue
  EXPECT_EQ(At(18, 7).attr, 0x1E);
  EXPECT_EQ(At(19, 7).attr, 0x1E);
  EXPECT_EQ(At(20, 7).attr, 0x03);  // 198
  EXPECT_EQ(Row(7, 21, 74), Times(54, 205));
  EXPECT_EQ(Row(22, 6, 74), Times(69, 205));
  for (int row = 8; row <= 21; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(At(5, row), (dos::Cell{179, 0x03}));
    EXPECT_EQ(At(75, row), (dos::Cell{179, 0x03}));
    EXPECT_EQ(At(40, row), (dos::Cell{'.', 0x17}));  // DrawFrame does not clear
  }
  // Shadow: the column right of the frame from its second row down to the
  // row below it, and that row from the second column on; characters kept.
  for (int row = 8; row <= 23; ++row) EXPECT_EQ(At(76, row), (dos::Cell{'.', 0x08})) << row;
  for (int col = 6; col <= 76; ++col) EXPECT_EQ(At(col, 23), (dos::Cell{'.', 0x08})) << col;
  // The neighbours just outside keep 0x17: the shadow is one cell wide, begins one row below the
  // top and one column right of the left edge.
  EXPECT_EQ(At(76, 7).attr, 0x17);
  EXPECT_EQ(At(5, 23).attr, 0x17);
  EXPECT_EQ(At(77, 8).attr, 0x17);
  EXPECT_EQ(At(6, 24).attr, 0x17);
  // The interior is the text window, cursor at its top-left.
  EXPECT_EQ(screen_.WindowLeft(), 6);
  EXPECT_EQ(screen_.WindowTop(), 8);
  EXPECT_EQ(screen_.WindowRight(), 74);
  EXPECT_EQ(screen_.WindowBottom(), 21);
  EXPECT_EQ(screen_.CursorColumn(), 6);
  EXPECT_EQ(screen_.TextAttr(), 0x03);
}

TEST_F(FramesTest, EmptyTitlesGiveAnUnbrokenTopLine) {
  DrawFrame(ui_, 2, 10, 3, 30, 6, "", kWhite, kBlue, false);
  // Columns 10 to 30 are 21 cells, two corners and 19 line characters. A gap where a title would
  // sit shows up here.
  EXPECT_EQ(Row(3, 10, 30), Between("\xC9", 19, 205, "\xBB"));
  EXPECT_EQ(At(31, 4).attr, 0x07);  // no shadow
  DrawFrame2(ui_, 1, 10, 10, 30, 12, "", "", kWhite, kBlue, false);
  EXPECT_EQ(Row(10, 10, 30), Between("\xDA", 19, 196, "\xBF"));
}

TEST_F(FramesTest, TwoTitlesSitAtTheEndsOfTheTopLine) {
  DrawFrame2(ui_, 8, 5, 7, 75, 22, "Ravenquill", "Processing...", kCyan, kBlack, true);
  EXPECT_EQ(Row(7, 5, 21), "\xD5\xCD\xB5 Ravenquill \xC6\xCD");
  // The stretch between the titles runs from 5 + 10 + 6 = 21 to 75 - 13 - 6 = 56, which is 36
  // cells.
  EXPECT_EQ(Row(7, 21, 56), Times(36, 205));
  EXPECT_EQ(Row(7, 57, 75), "\xB5 Processing... \xC6\xCD\xB8");
  EXPECT_EQ(At(57, 7).attr, 0x03);
  EXPECT_EQ(At(59, 7).attr, 0x1E);
  EXPECT_EQ(At(73, 7).attr, 0x03);

  // Only a right title: the left end is a plain line.
  DrawFrame2(ui_, 1, 1, 1, 40, 4, "", "Keys", kCyan, kBlack, false);
  // The title starts at 40 - 4 - 5 = 31, which leaves columns 2 to 30, or 29 line characters,
  // after the corner.
  EXPECT_EQ(Row(1, 1, 40), Between("\xDA", 29, 196, "\xB5 Keys \xC6\xC4\xBF"));
}

TEST_F(FramesTest, EveryFrameStyle) {
  struct Style {
    int style;
    FrameChars chars;
  };
  const Style styles[] = {
      {1, {179, 196, 218, 191, 192, 217}}, {2, {186, 205, 201, 187, 200, 188}},
      {3, {176, 176, 176, 176, 176, 176}}, {4, {177, 177, 177, 177, 177, 177}},
      {5, {178, 178, 178, 178, 178, 178}}, {6, {219, 219, 219, 219, 219, 219}},
      {7, {186, 196, 214, 183, 211, 189}}, {8, {179, 205, 213, 184, 212, 190}},
      {0, {32, 32, 32, 32, 32, 32}},       {9, {32, 32, 32, 32, 32, 32}},
      {-1, {32, 32, 32, 32, 32, 32}},
  };
  for (const Style& s : styles) {
    SCOPED_TRACE(s.style);
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    TextUi ui(screen, keys);
    DrawFrame(ui, s.style, 3, 2, 12, 6, "", kWhite, kBlack, false);
    EXPECT_EQ(screen.GetCell(3, 2).ch, s.chars.top_left);
    EXPECT_EQ(screen.GetCell(12, 2).ch, s.chars.top_right);
    EXPECT_EQ(screen.GetCell(3, 6).ch, s.chars.bottom_left);
    EXPECT_EQ(screen.GetCell(12, 6).ch, s.chars.bottom_right);
    // In this ten-column frame the middle loop has nothing to draw (9 to 6). Column 7 comes from
    // the two pieces that stand in for empty titles, 5 to 8 from the left and 7 to 11 from the
    // right.
    EXPECT_EQ(screen.GetCell(7, 2).ch, s.chars.horizontal);
    EXPECT_EQ(screen.GetCell(7, 6).ch, s.chars.horizontal);
    EXPECT_EQ(screen.GetCell(3, 4).ch, s.chars.vertical);
    EXPECT_EQ(screen.GetCell(12, 4).ch, s.chars.vertical);
    // Style 1 and up: the interior is the text window; otherwise all of it.
    const bool framed = s.style >= 1;
    EXPECT_EQ(screen.WindowLeft(), framed ? 4 : 3);
    EXPECT_EQ(screen.WindowBottom(), framed ? 5 : 6);
  }
}

TEST_F(FramesTest, PlainBox3DOverRowsOneToFive) {
  // With mode 1 the bottom line is on row 5 itself. Black on cyan gives 0x30 for the top and left,
  // light cyan on cyan 0x3B for the right and bottom.
  DrawBox3D(ui_, 1, 1, 78, 5, 1, kCyan, kBlack, kLightCyan, "");
  EXPECT_EQ(At(1, 1), (dos::Cell{218, 0x30}));
  EXPECT_EQ(Row(1, 2, 77), Times(76, 196));
  EXPECT_EQ(At(2, 1).attr, 0x30);
  EXPECT_EQ(At(78, 1), (dos::Cell{191, 0x3B}));
  for (int row = 2; row <= 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(At(1, row), (dos::Cell{179, 0x30}));
    EXPECT_EQ(At(40, row), (dos::Cell{' ', 0x30}));
    EXPECT_EQ(At(78, row), (dos::Cell{179, 0x3B}));
    EXPECT_EQ(At(79, row).attr, 0x08);
  }
  // The bottom line on row 5 in the second edge colour, the shadow on row 6.
  EXPECT_EQ(At(1, 5), (dos::Cell{192, 0x30}));
  EXPECT_EQ(At(2, 5), (dos::Cell{196, 0x3B}));
  EXPECT_EQ(At(78, 5), (dos::Cell{217, 0x3B}));
  EXPECT_EQ(At(79, 5).attr, 0x08);
  for (int col = 2; col <= 79; ++col) EXPECT_EQ(At(col, 6).attr, 0x08) << col;
  EXPECT_EQ(At(1, 6).attr, 0x07);
  EXPECT_EQ(At(79, 1).attr, 0x07);
  EXPECT_EQ(At(80, 6).attr, 0x07);
  EXPECT_EQ(screen_.TextAttr(), 0x37);  // light grey on the box's background
}

TEST_F(FramesTest, Box3DWithFooterLine) {
  struct Case {
    std::string footer;
    int column;  // left + w div 2 - w mod 2, w = width - length
  };
  // The box is 21 columns wide from column 10. Esc=Quit leaves w = 13 and starts at 10 + 6 - 1 =
  // 15, Quit leaves 17 and starts at 10 + 8 - 1 = 17, Exit! leaves 16 and starts at 10 + 8 - 0 =
  // 18.
  const Case cases[] = {{"Esc=Quit", 15}, {"Quit", 17}, {"Exit!", 18}, {"", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.footer);
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    TextUi ui(screen, keys);
    DrawBox3D(ui, 10, 3, 30, 8, 2, kBlue, kWhite, kBlack, c.footer);
    EXPECT_EQ(screen.GetCell(10, 6).ch, 179);
    EXPECT_EQ(screen.GetCell(10, 7), (dos::Cell{192, 0x1F}));  // bottom line on bottom - 1
    EXPECT_EQ(screen.GetCell(20, 7), (dos::Cell{196, 0x10}));
    EXPECT_EQ(screen.GetCell(10, 8), (dos::Cell{' ', 0x1F}));  // footer row in edge1
    if (!c.footer.empty()) {
      EXPECT_EQ(screen.RowText(8, c.column, c.column + static_cast<int>(c.footer.size()) - 1),
                c.footer);
      EXPECT_EQ(screen.GetCell(c.column, 8).attr, 0x18);
      EXPECT_EQ(screen.GetCell(c.column - 1, 8).ch, ' ');
    }
    for (int row = 4; row <= 8; ++row) EXPECT_EQ(screen.GetCell(31, row).attr, 0x08) << row;
    EXPECT_EQ(screen.GetCell(31, 3).attr, 0x07);
    for (int col = 11; col <= 31; ++col) EXPECT_EQ(screen.GetCell(col, 9).attr, 0x08) << col;
  }
}

TEST_F(FramesTest, DrawingBeyondTheScreenIsClippedAndNeverScrolls) {
  // A marker in the top row: scrolling by a single line would carry it off the screen.
  screen_.SetCell(1, 1, dos::Cell{'k', 0x07});
  // The title has 35 characters and begins with its 181 on column 62, so its end would fall on
  // column 100; the part beyond 80 must vanish without wrapping.
  DrawFrame(ui_, 2, 60, 20, 80, 25, "A title far too long for this frame", kWhite, kBlack, true);
  EXPECT_EQ(At(80, 25).ch, 188);  // the bottom-right corner, and no scrolling
  EXPECT_EQ(At(60, 24).ch, 186);
  EXPECT_EQ(At(1, 1).ch, 'k');
  // The left side is at column -3, so column 1 is inside the box and shows its blank filling, not
  // a side line.
  DrawBox3D(ui_, -3, 22, 90, 30, 2, kBlue, kWhite, kBlack, "footer");
  EXPECT_EQ(At(1, 23), (dos::Cell{' ', 0x1F}));
  DrawFrame2(ui_, 1, -10, -10, 5, 3, "left", "right", kWhite, kBlack, true);
  EXPECT_EQ(At(5, 1).ch, 179);
  EXPECT_EQ(At(5, 3).ch, 217);
  EXPECT_EQ(At(6, 4).attr, 0x08);
}

TEST_F(FramesTest, OpenWindowClearsAndFramesAndRestoreGivesEverythingBack) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      screen_.SetCell(col, row,
                      dos::Cell{static_cast<uint8_t>('A' + (col + row) % 26),
                                static_cast<uint8_t>(col * 3 + row)});
    }
  }
  // Kept as a copy, because the drawing below changes screen_ and each cell is compared with its
  // old value at the end.
  const dos::Screen before = screen_;
  SavedRegion region;
  OpenWindow(ui_, region, 2, 8, 78, 19, kCyan, kBlack, 8, "Ravenquill Setup", true);
  EXPECT_EQ(At(40, 12), (dos::Cell{' ', 0x03}));
  EXPECT_EQ(Row(8, 2, 24), "\xD5\xCD\xB5 Ravenquill Setup \xC6\xCD");
  // The corner of the shadow lies outside the frame, at right + 1 and bottom + 1. It comes back
  // only because OpenWindow saves that extra column and row.
  EXPECT_EQ(At(79, 20).attr, 0x08);
  EXPECT_EQ(screen_.WindowLeft(), 3);
  EXPECT_EQ(screen_.WindowBottom(), 18);
  screen_.Write("some text in the window");

  RestoreRegion(ui_, region);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen_.GetCell(col, row), before.GetCell(col, row)) << col << "," << row;
    }
  }
  // Restoring does not bring back an earlier text window or colour: it sets the whole screen and
  // yellow on black (0x0E).
  EXPECT_EQ(screen_.WindowLeft(), 1);
  EXPECT_EQ(screen_.WindowBottom(), 25);
  EXPECT_EQ(screen_.TextAttr(), 0x0E);
}

TEST_F(FramesTest, OpenWindowWhollyOffTheScreenClearsNothing) {
  // This small window stays current when the new one lies wholly off the screen, so clearing
  // without a check would wipe the text in it.
  screen_.SetWindow(10, 10, 20, 12);
  screen_.Write("keep");
  SavedRegion region;
  OpenWindow(ui_, region, 90, 30, 99, 40, kCyan, kBlack, 1, "", true);
  EXPECT_EQ(Row(10, 10, 13), "keep");
}

}  // namespace
}  // namespace ui
