/*
 * Checks the code page 437 conversions in both directions, and the printed screen lines built on
 * them. Chosen glyphs are compared with literal characters, which pins the table itself; the round
 * trips over bytes 1 to 255 then show that no entry is doubled or lost. Refused texts are checked
 * for their fault, the reported character and an emptied result.
 */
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
  // The trace names the byte, since a failure in any row reports the same source line.
  for (auto [ch, glyph] : cases) {
    SCOPED_TRACE(static_cast<int>(ch));
    EXPECT_EQ(Cp437ToUnicode(ch), glyph);
  }
  EXPECT_EQ(Cp437ToUtf8(205), "\xE2\x95\x90");
  EXPECT_EQ(Cp437ToUtf8(130), "\xC3\xA9");
}

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndTheWayBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out: it shows the same blank as byte 32, so it has neither a glyph of its own
  // nor a way back.
  for (int ch = 1; ch < 256; ++ch) {
    SCOPED_TRACE(ch);
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(ch));
    // insert reports false for a glyph already seen. A doubled glyph would also break the way
    // back, which returns the first match.
    EXPECT_TRUE(seen.insert(glyph).second);
    EXPECT_EQ(UnicodeToCp437(glyph), ch);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

// Every byte but NUL comes back from the UTF-8 of its glyph; the control
// codes also from themselves, so text typed either way finds the same bytes.
TEST(Cp437Test, Utf8TextBackToCp437) {
  std::string all_glyphs;
  std::string all_bytes;
  for (int ch = 1; ch < 256; ++ch) {
    all_glyphs += Cp437ToUtf8(static_cast<uint8_t>(ch));
    all_bytes.push_back(static_cast<char>(ch));
  }
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  // The frame row ends in U+00A0, which must become byte 255 and not the space 32. The row after
  // it gives control codes as themselves, the last one gives them as glyphs.
  const Case cases[] = {
      {"", ""},
      {"Jane Sysop", "Jane Sysop"},
      {"Ren\u00E9 M\u00FCller", "Ren\x82 M\x81ller"},
      {"\u250C\u2500\u2510 \u263A \u00A0", "\xDA\xC4\xBF \x01 \xFF"},
      {"tab\there\x01\x1b\x7f", "tab\there\x01\x1b\x7f"},
      {all_glyphs, all_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Both outputs start with wrong values, so the empty text also proves that they are set and
    // not just left alone.
    std::string bytes = "left over";
    char32_t bad = 1;
    EXPECT_EQ(Utf8ToCp437(c.utf8, bytes, bad), Utf8ToCp437Fault::kNone);
    EXPECT_EQ(bytes, c.cp437);
    EXPECT_EQ(bad, 0u);
  }
}

TEST(Cp437Test, Utf8WithoutACp437FormIsRefused) {
  struct Case {
    std::string utf8;
    Utf8ToCp437Fault fault;
    char32_t bad;
  };
  // The NUL row passes its length, 4, because a string made from the bare literal would stop
  // before the NUL.
  const Case cases[] = {
      {"Euro \u20AC", Utf8ToCp437Fault::kNoGlyph, U'\u20AC'},
      {"\u00C3", Utf8ToCp437Fault::kNoGlyph, U'\u00C3'},  // Ã: valid UTF-8, not on the PC
      {"emoji \U0001F600", Utf8ToCp437Fault::kNoGlyph, U'\U0001F600'},
      {std::string("nul\0", 4), Utf8ToCp437Fault::kNoGlyph, 0},
      {"Ren\x82", Utf8ToCp437Fault::kNotUtf8, 0},           // CP437 bytes, not UTF-8
      {"\xC3", Utf8ToCp437Fault::kNotUtf8, 0},              // cut at the end
      {"\xE2\x94x", Utf8ToCp437Fault::kNotUtf8, 0},         // no continuation byte
      {"\xC0\xAF", Utf8ToCp437Fault::kNotUtf8, 0},          // overlong '/'
      {"\xE0\x80\xAF", Utf8ToCp437Fault::kNotUtf8, 0},      // overlong, three bytes
      {"\xED\xA0\x80", Utf8ToCp437Fault::kNotUtf8, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Utf8ToCp437Fault::kNotUtf8, 0},  // beyond U+10FFFF
      {"\xFF", Utf8ToCp437Fault::kNotUtf8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string bytes = "left over";
    char32_t bad = 1;
    EXPECT_EQ(Utf8ToCp437(c.utf8, bytes, bad), c.fault);
    // Several rows begin with characters that convert well, so this also shows that no partial
    // text gets out.
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(bad, c.bad);
  }
}

TEST(Cp437Test, PrintedLinesCarryGlyphsAndOptionallyColour) {
  Screen s;
  // Attribute 0x30 is colour 0 on colour 3, which ANSI numbers 6: hence 30;46 below. 0x3F adds the
  // bright bit, printed as 1, and colour 7.
  s.SetCell(1, 1, Cell{218, 0x30});
  s.SetCell(2, 1, Cell{'A', 0x3F});
  s.SetCell(1, 2, Cell{'x', 0x07});
  // Row 3 was never written and prints as a bare newline. The expected text is split because \x8C
  // followed directly by A would read as one longer hex escape.
  EXPECT_EQ(ScreenLinesText(s, 1, 3, false),
            "\xE2\x94\x8C"
            "A\nx\n\n");
  EXPECT_EQ(ScreenLinesText(s, 1, 1, false, false), "+A\n");
  // Cyan background, then bright white on cyan, then the reset.
  EXPECT_EQ(ScreenLinesText(s, 1, 1, true), "\033[0;30;46m\xE2\x94\x8C\033[0;1;37;46mA\033[0m\n");
}

}  // namespace
}  // namespace dos
