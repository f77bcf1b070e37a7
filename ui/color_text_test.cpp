/*
 * Checks measuring and fitting with tables of texts, and writing by reading characters and
 * attributes back from a screen. Broken codes appear beside whole ones because they must count and
 * print like ordinary characters.
 */
#include "ui/color_text.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(ColorTextTest, VisibleLengthSkipsWholeColourCodes) {
  // In "%%070%" the first '%' starts no code and counts as one; the code begins at the second '%'.
  const std::pair<std::string, int> cases[] = {
      {"", 0},          {"abc", 3},  {"%070%ABC", 3}, {"%070%", 0},        {"%07%", 4},
      {"%0a0%", 5},     {"%070", 4}, {"%%070%", 1},   {"a%123%b%456%", 2}, {"%070%%141%", 0},
      {"100% sure", 9},
  };
  for (const auto& [text, length] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(VisibleLength(text), length);
  }
}

TEST(ColorTextTest, FitVisiblePadsOrCutsToTheVisibleWidth) {
  struct Case {
    std::string text;
    int width;
    std::string fitted;
  };
  const Case cases[] = {
      {"%070%ABC", 5, "%070%ABC  "},
      {"", 3, "   "},
      {"abc", 3, "abc"},
      {"abcdef", 3, "abc"},
      {"%070%ABCDEF", 3, "%070%ABC"},
      {"AB%070%CD", 2, "AB"},  // nothing is copied after the last visible one
      {"AB%070%CD", 3, "AB%070%C"},
      {"abcd", 2, "ab"},  // four characters or fewer: a plain cut
      {"%07", 2, "%0"},
      {"ab", 0, ""},
      {"abc", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " to " + std::to_string(c.width));
    EXPECT_EQ(FitVisible(c.text, c.width), c.fitted);
  }
}

TEST(ColorTextTest, WriteColoredSetsColoursFromEachCode) {
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  TextUi ui(screen, keys);
  screen.GotoXY(1, 3);
  WriteColored(ui, "%140%A%031%B%999%C%5%D%201%E%158%F%0");
  EXPECT_EQ(screen.RowText(3, 1, 11), "ABC%5%DEF%0");
  // %999% falls back to light grey on black, 0x07, which holds through the broken "%5%" until
  // %201% gives 0x94.
  const uint8_t attrs[] = {0x0E, 0x13, 0x07, 0x07, 0x07, 0x07, 0x07, 0x94, 0x0F, 0x0F, 0x0F};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(screen.GetCell(1 + i, 3).attr, attrs[i]) << i;
  EXPECT_EQ(screen.TextAttr(), 0x0F);
}

}  // namespace
}  // namespace ui
