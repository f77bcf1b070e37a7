#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/console.h"
#include "platform/screen.h"

namespace dos {
namespace {

TEST(Cp437Test, FrameShadeAndSymbolGlyphs) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {179, U'│'}, {196, U'─'}, {218, U'┌'}, {191, U'┐'}, {192, U'└'}, {217, U'┘'}, {186, U'║'},
      {205, U'═'}, {201, U'╔'}, {188, U'╝'}, {213, U'╒'}, {190, U'╛'}, {214, U'╓'}, {189, U'╜'},
      {181, U'╡'}, {198, U'╞'}, {176, U'░'}, {177, U'▒'}, {178, U'▓'}, {219, U'█'}, {1, U'☺'},
      {127, U'⌂'}, {128, U'Ç'}, {225, U'ß'}, {'A', U'A'}, {0, U' '},
  };
  for (auto [ch, glyph] : cases) {
    SCOPED_TRACE(static_cast<int>(ch));
    EXPECT_EQ(Cp437ToUnicode(ch), glyph);
  }
  EXPECT_EQ(Cp437ToUtf8(205), "\xE2\x95\x90");
  EXPECT_EQ(Cp437ToUtf8(130), "\xC3\xA9");
}

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndTheWayBack) {
  std::set<char32_t> seen;
  for (int ch = 1; ch < 256; ++ch) {
    SCOPED_TRACE(ch);
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(ch));
    EXPECT_TRUE(seen.insert(glyph).second);
    EXPECT_EQ(UnicodeToCp437(glyph), ch);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437Test, PrintedLinesCarryGlyphsAndOptionallyColour) {
  Screen s;
  s.SetCell(1, 1, Cell{218, 0x30});
  s.SetCell(2, 1, Cell{'A', 0x3F});
  s.SetCell(1, 2, Cell{'x', 0x07});
  EXPECT_EQ(ScreenLinesText(s, 1, 3, false),
            "\xE2\x94\x8C"
            "A\nx\n\n");
  EXPECT_EQ(ScreenLinesText(s, 1, 1, false, false), "+A\n");
  // Cyan background, then bright white on cyan, then the reset.
  EXPECT_EQ(ScreenLinesText(s, 1, 1, true), "\033[0;30;46m\xE2\x94\x8C\033[0;1;37;46mA\033[0m\n");
}

}  // namespace
}  // namespace dos
