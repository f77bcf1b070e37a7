/*
 * Checks the layout of the saved buffer and the round trip through it. The fixture fills the
 * screen with a pattern that depends on the position; a test saves a rectangle, overwrites the
 * whole screen, restores, and compares all 2000 cells, so both missing cells and cells written
 * outside the rectangle are found.
 */
#include "ui/saved_region.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

class SavedRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) screen_.SetCell(col, row, Pattern(col, row));
    }
  }
  static dos::Cell Pattern(int col, int row) {
    // Both values wrap to a byte: at column 10, row 5 the character is 10 + 400 = 410, stored as
    // 154, and the attribute 70 + 5 = 75. Neighbours differ in both bytes, so a shift by one
    // column or row shows.
    return dos::Cell{static_cast<uint8_t>(col + row * 80), static_cast<uint8_t>(col * 7 + row)};
  }
  void Scribble() {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) screen_.SetCell(col, row, dos::Cell{'#', 0x4F});
    }
  }
  // Cells inside the rectangle hold the pattern again, all others '#'.
  void ExpectRestored(int left, int top, int right, int bottom) {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const bool inside = col >= left && col <= right && row >= top && row <= bottom;
        ASSERT_EQ(screen_.GetCell(col, row), inside ? Pattern(col, row) : (dos::Cell{'#', 0x4F}))
            << col << "," << row;
      }
    }
  }

  dos::Screen screen_;
  dos::ScriptedKeyboard keys_;
  TextUi ui_{screen_, keys_};
};

TEST_F(SavedRegionTest, BufferHoldsCellsRowByRowThenTheRectangle) {
  SavedRegion region;
  SaveRegion(ui_, region, 10, 5, 12, 6);
  const dos::Cell first = Pattern(10, 5), fourth = Pattern(10, 6);
  EXPECT_EQ(region.bytes[0], first.ch);
  EXPECT_EQ(region.bytes[1], first.attr);
  // Three columns of two bytes make six bytes a row, so the second row starts at offset 6.
  EXPECT_EQ(region.bytes[6], fourth.ch);
  EXPECT_EQ(region.bytes[7], fourth.attr);
  EXPECT_EQ(region.bytes[4000], 10);
  EXPECT_EQ(region.bytes[4001], 5);
  EXPECT_EQ(region.bytes[4002], 12);
  EXPECT_EQ(region.bytes[4003], 6);
  EXPECT_EQ(sizeof(region.bytes), 4004u);
}

TEST_F(SavedRegionTest, RestoreGivesBackCharactersAndAttributesExactly) {
  struct Case {
    int left, top, right, bottom;          // as asked
    int c_left, c_top, c_right, c_bottom;  // clipped to the screen
  };
  const Case cases[] = {
      {1, 1, 80, 25, 1, 1, 80, 25},  // the whole screen: 2000 cells
      {5, 7, 76, 23, 5, 7, 76, 23},     {30, 12, 30, 12, 30, 12, 30, 12},
      {70, 20, 85, 30, 70, 20, 80, 25},  // beyond the right and bottom edges
      {-4, 0, 3, 2, 1, 1, 3, 2},         // beyond the left and top edges
      {0, 0, 200, 200, 1, 1, 80, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
    // The previous case left '#' outside its rectangle, so the pattern has to be laid again before
    // saving.
    SetUp();
    SavedRegion region;
    SaveRegion(ui_, region, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(region.bytes[4000], c.c_left);
    EXPECT_EQ(region.bytes[4003], c.c_bottom);
    Scribble();
    // A small window and another colour, to show that RestoreRegion sets both itself.
    screen_.SetWindow(3, 3, 9, 9);
    screen_.SetTextAttr(0x71);
    RestoreRegion(ui_, region);
    ExpectRestored(c.c_left, c.c_top, c.c_right, c.c_bottom);
    EXPECT_EQ(screen_.WindowLeft(), 1);
    EXPECT_EQ(screen_.WindowTop(), 1);
    EXPECT_EQ(screen_.WindowRight(), 80);
    EXPECT_EQ(screen_.WindowBottom(), 25);
    EXPECT_EQ(screen_.TextAttr(), 0x0E);  // yellow on black
  }
}

TEST_F(SavedRegionTest, RectanglesWithNothingOnTheScreenRestoreNothing) {
  SavedRegion off_screen;
  // Clipping gives left 81 and right 80, which is empty.
  SaveRegion(ui_, off_screen, 81, 3, 90, 5);
  SavedRegion inverted;
  SaveRegion(ui_, inverted, 10, 10, 5, 12);
  SavedRegion never_saved;  // all zero
  SavedRegion damaged;
  SaveRegion(ui_, damaged, 1, 1, 10, 10);
  damaged.bytes[4002] = 200;  // right column off the screen
  Scribble();
  for (const SavedRegion* r : {&off_screen, &inverted, &never_saved, &damaged}) {
    RestoreRegion(ui_, *r);
    // No column lies between 1 and 0, so each cell must still be '#'.
    ExpectRestored(1, 1, 0, 0);
  }
}

}  // namespace
}  // namespace ui
