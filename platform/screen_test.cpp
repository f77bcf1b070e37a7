/*
 * Drives a Screen, a grid of 80 by 25 character and attribute cells, and checks the cells, cursor
 * and window that result. Each test starts from a fresh Screen. Cell, row text and CursorColumn
 * positions count from the screen's corner, but GotoXY, WhereX and WhereY count from the window's.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

TEST(ScreenTest, StartsBlankLightGreyOnBlackWithTheWholeScreenAsWindow) {
  Screen s;
  EXPECT_EQ(s.GetCell(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(s.GetCell(80, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(s.WindowLeft(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_FALSE(s.CursorHidden());
}

TEST(ScreenTest, CellsOutsideTheScreenAreNeverWrittenAndReadBlank) {
  Screen s;
  const Cell x{'X', 0x1E};
  // One step past each of the four edges, then far outside; the row loop below would show an X
  // that landed in another cell.
  for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
    s.SetCell(col, row, x);
    s.SetCellAttr(col, row, 0x08);
    EXPECT_EQ(s.GetCell(col, row), Cell{});
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(s.RowText(row), std::string(80, ' '));
  }
}

TEST(ScreenTest, OutputWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
  Screen s;
  s.SetCell(1, 1, Cell{'#', 0x07});  // outside the window below: must not move
  s.SetWindow(11, 3, 15, 4);         // 5 columns, 2 rows
  s.SetTextColor(14);
  s.SetTextBackground(1);
  s.Write("abcdefghij");
  // "abcde" on row 3, "fghij" on row 4; the cursor wrapped past the bottom,
  // so the window scrolled once: row 3 "fghij", row 4 blank.
  EXPECT_EQ(s.RowText(3, 11, 15), "fghij");
  EXPECT_EQ(s.RowText(4, 11, 15), "     ");
  // Background 1 in the high half and colour 14 in the low half: 0x10 + 0x0E = 0x1E.
  EXPECT_EQ(s.GetCell(11, 3).attr, 0x1E);
  EXPECT_EQ(s.GetCell(11, 4).attr, 0x1E);  // the new row in the current attribute
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(s.GetCell(1, 1).ch, '#');
  EXPECT_EQ(s.GetCell(10, 3).ch, ' ');
  EXPECT_EQ(s.GetCell(16, 3).ch, ' ');
}

TEST(ScreenTest, LineEndsAndControlCharacters) {
  Screen s;
  s.SetWindow(1, 1, 10, 3);
  s.Write("ab\r\ncd");
  EXPECT_EQ(s.RowText(1, 1, 2), "ab");
  EXPECT_EQ(s.RowText(2, 1, 2), "cd");
  // Backspace moves from column 3 to 2, so X replaces the d.
  s.Write("\bX\a");
  EXPECT_EQ(s.RowText(2, 1, 2), "cX");
  s.WriteLine();
  s.WriteLine("last");  // on row 3, then the line end scrolls
  EXPECT_EQ(s.RowText(1, 1, 2), "cX");
  EXPECT_EQ(s.RowText(2, 1, 4), "last");
  EXPECT_EQ(s.WhereY(), 3);
  // Put writes control codes as glyphs.
  s.Put('\r');
  EXPECT_EQ(s.GetCell(1, 3).ch, '\r');
}

TEST(ScreenTest, WritingTheBottomRightCellOfTheScreenScrolls) {
  Screen s;
  s.GotoXY(80, 25);
  // The wrap comes at once, not with the next character, so Z has already moved up to row 24.
  s.Put('Z');
  EXPECT_EQ(s.GetCell(80, 24).ch, 'Z');
  EXPECT_EQ(s.WhereY(), 25);
}

TEST(ScreenTest, GotoOutsideTheWindowIsIgnoredAndSettingTheWindowHomesTheCursor) {
  Screen s;
  s.SetWindow(7, 9, 73, 20);
  EXPECT_EQ(s.CursorColumn(), 7);
  EXPECT_EQ(s.CursorRow(), 9);
  // The window is 67 by 12, so this is its last cell: 7 + 67 - 1 = 73 and 9 + 12 - 1 = 20.
  s.GotoXY(67, 12);
  EXPECT_EQ(s.CursorColumn(), 73);
  EXPECT_EQ(s.CursorRow(), 20);
  // Clamping these three instead of ignoring them would leave the cursor at 1, 1.
  s.GotoXY(68, 1);
  s.GotoXY(1, 13);
  s.GotoXY(0, 1);
  EXPECT_EQ(s.WhereX(), 67);
  EXPECT_EQ(s.WhereY(), 12);
}

TEST(ScreenTest, WindowsAreClippedToTheScreenAndEmptyOnesIgnored) {
  Screen s;
  s.SetWindow(70, 20, 90, 30);
  EXPECT_EQ(s.WindowRight(), 80);
  EXPECT_EQ(s.WindowBottom(), 25);
  s.SetWindow(10, 10, 5, 12);
  EXPECT_EQ(s.WindowLeft(), 70);
}

TEST(ScreenTest, ClearFillsTheWindowInTheCurrentAttribute) {
  Screen s;
  s.Write("keep");
  s.SetWindow(2, 2, 4, 3);
  s.SetTextAttr(0x30);
  // Moves off the corner, so the checks below show that clearing homes the cursor.
  s.GotoXY(2, 2);
  s.ClearWindow();
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
  EXPECT_EQ(s.GetCell(2, 2), (Cell{' ', 0x30}));
  EXPECT_EQ(s.GetCell(4, 3), (Cell{' ', 0x30}));
  EXPECT_EQ(s.GetCell(5, 3).attr, 0x07);
  EXPECT_EQ(s.RowText(1, 1, 4), "keep");
}

TEST(ScreenTest, ColoursKeepTheOtherHalfOfTheAttribute) {
  Screen s;
  s.SetTextAttr(0x00);
  s.SetTextBackground(3);
  // The added 128 is the blink bit: 0x80 + 0x30 + 0x0E = 0xBE.
  s.SetTextColor(14 + 128);
  EXPECT_EQ(s.TextAttr(), 0xBE);
  // 9 & 7 is 1, while blink and colour stay: 0x80 + 0x10 + 0x0E = 0x9E.
  s.SetTextBackground(9);  // only 0-7 exist
  EXPECT_EQ(s.TextAttr(), 0x9E);
}

// Counts Present calls and keeps the last printed range, so the test sees what Screen passes on.
class RecordingOutput : public ScreenOutput {
 public:
  void Present(const Screen&) override { ++presents; }
  void PrintLines(const Screen&, int first, int last) override {
    printed_first = first;
    printed_last = last;
  }
  int presents = 0, printed_first = 0, printed_last = 0;
};

TEST(ScreenTest, PresentAndPrintGoToTheOutputWhenThereIsOne) {
  Screen s;
  s.Present();  // no output: nothing happens
  RecordingOutput out;
  s.SetOutput(&out);
  s.Present();
  s.PrintLines(1, 9);
  EXPECT_EQ(out.presents, 1);
  EXPECT_EQ(out.printed_first, 1);
  EXPECT_EQ(out.printed_last, 9);
}

}  // namespace
}  // namespace dos
