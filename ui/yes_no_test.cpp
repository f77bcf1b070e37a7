/*
 * Drives AskYesNo with scripted keys on an in-memory screen and checks the answer, the keys
 * consumed, the drawn window and the restored screen. Each case builds its own screen, keyboard
 * and TextUi, so nothing carries over between them.
 */
#include "ui/yes_no.h"

#include <gtest/gtest.h>

#include "ui/ui_test_keys.h"

namespace ui {
namespace {

TEST(AskYesNoTest, OnlyEnterEscYAndNAnswer) {
  struct Case {
    std::string keys;  // the answering key is followed by one more, unread
    bool yes;
  };
  const Case cases[] = {
      {"{Enter}x", true},
      {"yx", true},
      {"Yx", true},
      {"nx", false},
      {"Nx", false},
      {"{Esc}x", false},
      {"q1 {BS}\t{P}{Up}{Down}{Home}ny", false},
      {"Z{Left}{End}y{Esc}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    testing_keys::AddKeys(keys, c.keys);
    TextUi ui(screen, keys);
    EXPECT_EQ(AskYesNo(ui, "Save Changes? "), c.yes);
    // Just the key after the answering one is left, so reading stopped at the first key that
    // decides.
    EXPECT_EQ(keys.Remaining(), 1u);
  }
}

TEST(AskYesNoTest, ExtendedKeysAreNoLetters) {
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  // Scan codes that are 'N', 'Y' and Enter as bytes.
  keys.Scan('N').Scan('Y').Scan(13).Scan(27).Key('y');
  TextUi ui(screen, keys);
  EXPECT_TRUE(AskYesNo(ui, "Keep? "));
  // The four scan codes were read and skipped; the plain 'y' gave the answer.
  EXPECT_EQ(keys.Remaining(), 0u);
}

TEST(AskYesNoTest, WindowShowsThePromptAndTheDefaultAndIsRestored) {
  dos::Screen screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) screen.SetCell(col, row, dos::Cell{'.', 0x17});
  }
  // A full copy taken before the window opens, compared cell by cell at the end.
  const dos::Screen before = screen;
  dos::ScriptedKeyboard keys;
  keys.Key('n');
  TextUi ui(screen, keys);
  bool checked = false;
  // The hook runs while AskYesNo waits for its key, the moment when the window is still on the
  // screen.
  keys.SetHook([&](std::size_t) {
    // n = 14: columns 37 - 7 = 30 to 7 + 44 = 51, rows 12 to 14.
    EXPECT_EQ(screen.GetCell(30, 12).ch, 213);
    EXPECT_EQ(screen.GetCell(51, 14).ch, 190);
    EXPECT_EQ(screen.RowText(12, 31, 50), std::string(20, '\xCD'));
    EXPECT_EQ(screen.RowText(13, 32, 48), "Save Changes? Yes");
    EXPECT_EQ(screen.GetCell(32, 13).attr, 0x0C);
    // The prompt starts at column 32 and has 14 characters, so the answer starts at column 46.
    EXPECT_EQ(screen.GetCell(46, 13).attr, 0x0B);
    EXPECT_EQ(screen.GetCell(31, 13), (dos::Cell{' ', 0x03}));
    // One column and one row beyond the frame's corner at (51, 14), yet no longer 0x17.
    EXPECT_EQ(screen.GetCell(52, 15).attr, 0x08);
    checked = true;
  });
  EXPECT_FALSE(AskYesNo(ui, "Save Changes? "));
  // Without this, a hook that never ran would let the test pass unchecked.
  EXPECT_TRUE(checked);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen.GetCell(col, row), before.GetCell(col, row)) << col << "," << row;
    }
  }
  EXPECT_EQ(screen.TextAttr(), 0x0E);
}

TEST(AskYesNoTest, APromptWiderThanTheScreenIsClipped) {
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  keys.Key(13);
  TextUi ui(screen, keys);
  // With n = 200 the requested columns run from 37 - 100 = -63 to 100 + 44 = 144, past both screen
  // edges.
  EXPECT_TRUE(AskYesNo(ui, std::string(200, 'Q')));
}

}  // namespace
}  // namespace ui
