/*
 * Drives the editor with scripted keys on an in-memory screen, so each edit runs to its Enter or
 * Esc without a user. One table checks the resulting text, return value and settings for many key
 * sequences. The display tests hook into key reads to look at the screen while the edit is still
 * open, then check it again after EditField returns. The last tests call the colour dialog
 * directly and check that it leaves no trace.
 */
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/ui_test_keys.h"

namespace ui {
namespace {

using testing_keys::AddKeys;

// The character expected in field cells behind the text during an edit.
constexpr uint8_t kFill = 176;

// One edit from start to end. The settings function changes freshly made defaults, and in the key
// string braces name special keys while other characters are typed as they are. The flag is
// compared with both the return value and ui.editor.escaped.
struct EditCase {
  const char* name;
  std::function<void(EditorSettings&)> settings;
  std::string text;
  int length;
  std::string keys;
  std::string result;
  bool escaped;
};

const auto kDefaults = [](EditorSettings&) {};
const auto kOverwrite = [](EditorSettings& s) { s.insert_mode = false; };

TEST(FieldEditorTest, KeySequences) {
  // Sixty characters, longer than the display width of 40 it is used with, so End has to scroll.
  const std::string long60 = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789KLMNOPQRST";
  // Word stops in "AB CD.EF\GH" are positions 4, 7 and 10, then 12 behind the text. For the short
  // colour code, two Dels leave "0", which 5 overwrites; "%5%" is three characters long, so X
  // lands at position 4. At the last position the dialog still opens and uses up one Enter, but
  // its code is not inserted. With a length of 0 the maximum becomes 1, so "a" is stored and "b"
  // falls behind it.
  const EditCase cases[] = {
      {"typing into an empty field", kDefaults, "", 8, "abc{Enter}", "abc", false},
      {"upper-case", [](EditorSettings& s) { s.upper_case = true; }, "", 8, "x1y{Enter}", "X1Y",
       false},
      {"upper-case touches a-z only", [](EditorSettings& s) { s.upper_case = true; }, "", 8,
       "\x82z{Enter}", "\x82Z", false},
      {"insert grows a short text", kDefaults, "ABCDEFG", 8, "Z{Enter}", "ZABCDEFG", false},
      {"insert into a full text drops its last character", kDefaults, "ABCDEFGH", 8, "Z{Enter}",
       "ZABCDEFG", false},
      {"insert at the last position replaces", kDefaults, "ABCDEFGH", 8, "{End}{Left}Z{Enter}",
       "ABCDEFGZ", false},
      {"insert at the last position appends to a short text", kDefaults, "ABCDEFG", 8,
       "{End}Z{Enter}", "ABCDEFGZ", false},
      {"typing behind the maximum length is ignored", kDefaults, "ABCDEFGH", 8, "{End}Z{Enter}",
       "ABCDEFGH", false},
      {"overwrite at the last position, then nothing more", kOverwrite, "ABCDEFGH", 8,
       "{End}{Left}ZY{Enter}", "ABCDEFGZ", false},
      {"overwrite replaces from the start", kOverwrite, "ABC", 8, "xy{Enter}", "xyC", false},
      {"overwrite appends behind the text", kOverwrite, "AB", 8, "{End}cd{Enter}", "ABcd", false},
      {"Ins switches to overwrite", kDefaults, "ABC", 8, "{Ins}Z{Enter}", "ZBC", false},
      {"Ins switches to insert", kOverwrite, "ABC", 8, "{Ins}Z{Enter}", "ZABC", false},
      {"digits only with a leading minus", [](EditorSettings& s) { s.digits_only = true; }, "", 5,
       "-1a2-3.{Enter}", "-123", false},
      {"digits only: a refused character moves nothing",
       [](EditorSettings& s) { s.digits_only = true; }, "123", 5, "x{Home}-{Enter}", "-123", false},
      {"Backspace", kDefaults, "ABC", 8, "{End}{BS}{Left}{BS}{Enter}", "B", false},
      {"Backspace at the start does nothing", kDefaults, "ABC", 8, "{BS}{Enter}", "ABC", false},
      {"Del", kDefaults, "ABC", 8, "{Right}{Del}{End}{Del}{Enter}", "AC", false},
      {"Home, Left and Right", kDefaults, "ABC", 8,
       "{End}{Left}{Left}x{Home}y{Right}{Right}{Right}{Right}{Right}z{Enter}", "yAxBCz", false},
      {"Left stops at the start", kDefaults, "AB", 8, "{Left}{Left}x{Enter}", "xAB", false},
      {"Up, Down, Tab and other keys are ignored", kDefaults, "ABC", 8, "{Up}{Down}\t\x01{Enter}",
       "ABC", false},
      {"Ctrl-End blanks from the cursor on", kDefaults, "ABCDEF", 8, "{Right}{Right}{CE}{Enter}",
       "AB    ", false},
      {"Ctrl-End at the start", kDefaults, "ABC", 8, "{CE}{Enter}", "   ", false},
      {"Ctrl-Right to the next word", kDefaults, "AB CD.EF\\GH", 20, "{CR}*{Enter}",
       "AB *CD.EF\\GH", false},
      {"Ctrl-Right twice", kDefaults, "AB CD.EF\\GH", 20, "{CR}{CR}*{Enter}", "AB CD.*EF\\GH",
       false},
      {"Ctrl-Right past the last word", kDefaults, "AB CD.EF\\GH", 20, "{CR}{CR}{CR}{CR}*{Enter}",
       "AB CD.EF\\GH*", false},
      {"Ctrl-Left to the previous word", kDefaults, "AB CD.EF\\GH", 20, "{End}{CL}*{Enter}",
       "AB CD.EF\\*GH", false},
      {"Ctrl-Left back to the start", kDefaults, "AB CD.EF\\GH", 20,
       "{End}{CL}{CL}{CL}{CL}*{Enter}", "*AB CD.EF\\GH", false},
      {"Ctrl-Left from inside a word", kDefaults, "AB CDE", 20, "{End}{Left}{CL}*{Enter}",
       "AB *CDE", false},
      {"word moves over runs of separators and slashes", kDefaults, "A  B/C", 20,
       "{CR}1{CR}2{Enter}", "A  1B/2C", false},
      {"path mode appends a backslash", [](EditorSettings& s) { s.path_mode = true; }, "C:\\MAIL",
       79, "{Enter}", "C:\\MAIL\\", false},
      {"path mode keeps a trailing backslash", [](EditorSettings& s) { s.path_mode = true; },
       "C:\\MAIL\\", 79, "{Enter}", "C:\\MAIL\\", false},
      {"path mode keeps a trailing slash", [](EditorSettings& s) { s.path_mode = true; },
       "/bbs/mail/", 79, "{Enter}", "/bbs/mail/", false},
      {"path mode leaves an empty text empty", [](EditorSettings& s) { s.path_mode = true; }, "",
       79, "{Enter}", "", false},
      {"path mode appends nothing after Esc", [](EditorSettings& s) { s.path_mode = true; },
       "C:\\MAIL", 79, "X{Esc}", "C:\\MAIL", true},
      {"upper-case path", [](EditorSettings& s) { s.path_mode = s.upper_case = true; }, "", 79,
       "c:\\door{Enter}", "C:\\DOOR\\", false},
      {"Esc gives back the starting text", kDefaults, "ABC", 8, "{Del}xyz{Esc}", "ABC", true},
      {"Esc empties", [](EditorSettings& s) { s.esc_empties = true; }, "ABC", 8, "x{Esc}", "",
       true},
      {"Ctrl-P inserts a colour code", kDefaults, "AB", 20, "{End}{P}{Enter}C{Enter}", "AB%070%C",
       false},
      {"Ctrl-P with a typed code", kDefaults, "AB", 20, "{P}141{Enter}{Enter}", "%141%AB", false},
      {"Ctrl-P refused in the dialog", kDefaults, "AB", 20, "{P}{Esc}X{Enter}", "XAB", false},
      {"Ctrl-P with a short code moves behind it", kDefaults, "AB", 20,
       "{P}{Del}{Del}5{Enter}X{Enter}", "%5%XAB", false},
      {"Ctrl-P at the last position inserts nothing", kDefaults, "AB", 3, "{End}{P}{Enter}C{Enter}",
       "ABC", false},
      {"Ctrl-P in a path field", [](EditorSettings& s) { s.path_mode = s.upper_case = true; },
       "C:", 79, "{End}{P}{Enter}{Enter}", "C:%070%\\", false},
      {"End in a scrolling field", [](EditorSettings& s) { s.display_width = 40; }, long60, 79,
       "{End}!{Enter}", long60 + "!", false},
      {"a maximum length above 255 is 255", kDefaults, std::string(255, 'a'), 999, "{End}b{Enter}",
       std::string(255, 'a'), false},
      {"a maximum length below 1 is 1", kDefaults, "", 0, "ab{Enter}", "a", false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen, keyboard and ui per case keep one case's settings and cursor from reaching the
    // next.
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    AddKeys(keys, c.keys);
    TextUi ui(screen, keys);
    c.settings(ui.editor);
    // Taken after the case's own settings are applied, since those are what the editor must leave
    // in place.
    const EditorSettings before = ui.editor;
    screen.GotoXY(10, 5);
    std::string text = c.text;
    EXPECT_EQ(EditField(ui, text, c.length), c.escaped);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(ui.editor.escaped, c.escaped);
    // Together these two show that the edit ended exactly at the last scripted key: none was left
    // over and none was missing.
    EXPECT_EQ(keys.Remaining(), 0u);
    EXPECT_EQ(keys.ReadsPastEnd(), 0);
    // The settings are as they were, the escape indicator aside.
    EXPECT_EQ(ui.editor.insert_mode, before.insert_mode);
    EXPECT_EQ(ui.editor.path_mode, before.path_mode);
    EXPECT_EQ(ui.editor.digits_only, before.digits_only);
    EXPECT_EQ(ui.editor.display_width, before.display_width);
  }
}

// Shared setup for the tests that look at the screen. They all put the field on row 5, which both
// helpers assume. ui_ holds references to the screen and keyboard, so it is declared after them.
class FieldDisplayTest : public ::testing::Test {
 protected:
  // Turns a starting column and a count into the inclusive last column that RowText takes: 10 and
  // 8 read columns 10 to 17.
  std::string Cells(int left, int count) const {
    return screen_.RowText(5, left, left + count - 1);
  }
  uint8_t AttrAt(int col) const { return screen_.GetCell(col, 5).attr; }

  dos::Screen screen_;
  dos::ScriptedKeyboard keys_;
  TextUi ui_{screen_, keys_};
};

TEST_F(FieldDisplayTest, EditingShowsFillCharactersThenTheFinalDisplay) {
  // An attribute used by neither the edit nor the final display, so finding it again at the end
  // proves it was put back.
  screen_.SetTextAttr(0x4E);
  screen_.GotoXY(10, 5);
  AddKeys(keys_, "{End}{Enter}");
  // Counts the hook branches that ran; without it, expectations inside a hook that was never
  // called would pass unnoticed.
  int checks = 0;
  keys_.SetHook([&](std::size_t read) {
    // The hook sees the screen before the key takes effect, so read 0 shows the field as first
    // drawn and read 1 shows it after End.
    if (read == 0) {
      EXPECT_EQ(Cells(10, 8), "AB" + std::string(6, static_cast<char>(kFill)));
      // White 15 on blue 1 gives 0x1F, on the fill characters as well as the text.
      EXPECT_EQ(AttrAt(10), 0x1F);
      EXPECT_EQ(AttrAt(17), 0x1F);
      // Column 18 is the first one behind the 8 cells and must stay untouched.
      EXPECT_EQ(screen_.GetCell(18, 5).ch, ' ');
      EXPECT_EQ(screen_.CursorColumn(), 10);
      EXPECT_EQ(screen_.CursorStart(), 4);  // insert shape
      EXPECT_EQ(screen_.CursorEnd(), 7);
      ++checks;
    } else if (read == 1) {
      // End puts P at 3, two cells to the right of the start column 10.
      EXPECT_EQ(screen_.CursorColumn(), 12);
      ++checks;
    }
  });
  std::string text = "AB";
  EditField(ui_, text, 8);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(Cells(10, 8), "AB      ");
  // The default display colours 3 on 0 also cover the padding, up to the last cell at column 17.
  EXPECT_EQ(AttrAt(10), 0x03);
  EXPECT_EQ(AttrAt(17), 0x03);
  EXPECT_EQ(screen_.CursorColumn(), 10);
  EXPECT_EQ(screen_.TextAttr(), 0x4E);
  EXPECT_TRUE(screen_.CursorHidden());
}

TEST_F(FieldDisplayTest, OverwriteModeShowsTheNormalCursorOnMonochrome) {
  screen_.SetVideoMode(dos::kVideoModeMono);
  // Runs after the mode change, so that the ui is set up for the monochrome screen.
  ScreenInit(ui_);
  ui_.editor.insert_mode = false;
  keys_.Scan(dos::kScanIns).Key(dos::kKeyEnter);
  std::vector<std::pair<int, int>> shapes;
  // Records the cursor shape at each read: first in overwrite mode before Ins, then in insert mode
  // before Enter.
  keys_.SetHook(
      [&](std::size_t) { shapes.emplace_back(screen_.CursorStart(), screen_.CursorEnd()); });
  std::string text;
  EditField(ui_, text, 4);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{12, 13}, {8, 13}}));
  // Ins changed the mode during the edit, yet the caller's setting still says overwrite.
  EXPECT_FALSE(ui_.editor.insert_mode);
}

TEST_F(FieldDisplayTest, ColourDisplayInterpretsCodes) {
  ui_.editor.color_display = true;
  screen_.GotoXY(10, 5);
  AddKeys(keys_, "{Enter}");
  std::string text = "%140%AB";
  EditField(ui_, text, 8);
  // Reads nine cells for a field of eight: the code takes no width, so "AB" is padded with six
  // blanks and the ninth cell lies outside.
  EXPECT_EQ(Cells(10, 9), "AB       ");
  EXPECT_EQ(AttrAt(10), 0x0E);
  EXPECT_EQ(AttrAt(17), 0x0E);  // the padding blanks too
  EXPECT_EQ(AttrAt(18), 0x07);  // nothing beyond the field
  // Colour display affects only the drawing; the code stays in the text.
  EXPECT_EQ(text, "%140%AB");
}

TEST_F(FieldDisplayTest, ScrollingFieldShowsItsWindowAndEndShowsTheLast39) {
  std::string text;
  // The letters repeat after 26, giving a text of 60 that is longer than the 40 visible cells.
  for (int i = 0; i < 60; ++i) text.push_back(static_cast<char>('A' + i % 26));
  ui_.editor.display_width = 40;
  // From column 33 the 40 cells end at column 72.
  screen_.GotoXY(33, 5);
  AddKeys(keys_, "{End}{Enter}");
  int checks = 0;
  keys_.SetHook([&](std::size_t read) {
    if (read == 0) {
      EXPECT_EQ(Cells(33, 40), text.substr(0, 40));
      EXPECT_EQ(screen_.GetCell(73, 5).ch, ' ');  // W cells only
      ++checks;
    } else if (read == 1) {
      // End gives P 61 and so F 61 - 40 + 1 = 22: characters 22 to 60 fill 39 cells, and the last
      // cell holds the fill character under the cursor.
      EXPECT_EQ(Cells(33, 40), text.substr(21) + static_cast<char>(kFill));
      EXPECT_EQ(screen_.CursorColumn(), 72);  // the 40th cell
      ++checks;
    }
  });
  // EditField writes to text, so a copy is needed to show that scrolling changed nothing.
  const std::string original = text;
  EditField(ui_, text, 79);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(text, original);
  EXPECT_EQ(Cells(33, 40), text.substr(0, 40));  // final display: the first W
  EXPECT_EQ(screen_.GetCell(73, 5).ch, ' ');
}

TEST_F(FieldDisplayTest, ScrollingFollowsTheCursorBothWays) {
  ui_.editor.display_width = 5;
  screen_.GotoXY(1, 5);
  // End: P 11, shows 7..10; four Left: P 7 at the left edge; Backspace there
  // deletes 'F' and shifts the window back by two.
  AddKeys(keys_, "{End}{Left}{Left}{Left}{Left}{BS}{Home}{Enter}");
  std::vector<std::string> shown;
  std::vector<int> cursor;
  // Takes one picture per key read, eight in all, each showing the effect of the key before it.
  keys_.SetHook([&](std::size_t) {
    shown.push_back(Cells(1, 5));
    cursor.push_back(screen_.CursorColumn());
  });
  std::string text = "ABCDEFGHIJ";
  EditField(ui_, text, 20);
  const std::string f(1, static_cast<char>(kFill));
  // The window stays put while Left moves the cursor from cell 5 to cell 1. After Backspace, P 6
  // and F 5 show "EGHIJ" with the cursor in the second cell, and Home brings back the start.
  const std::vector<std::string> expected_shown = {"ABCDE",    "GHIJ" + f, "GHIJ" + f, "GHIJ" + f,
                                                   "GHIJ" + f, "GHIJ" + f, "EGHIJ",    "ABCDE"};
  const std::vector<int> expected_cursor = {1, 5, 4, 3, 2, 1, 2, 1};
  EXPECT_EQ(shown, expected_shown);
  EXPECT_EQ(cursor, expected_cursor);
  EXPECT_EQ(text, "ABCDEGHIJ");
}

TEST(EnterColorCodeTest, DialogAsksForTheSequenceAndPutsEverythingBack) {
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  TextUi ui(screen, keys);
  // A window smaller than the screen and a cursor away from its corner make a missing restore
  // visible.
  screen.SetWindow(7, 9, 73, 20);
  screen.GotoXY(5, 3);
  // Path mode and a display width would both disturb the dialog's three-digit field, so the dialog
  // must override them and then put them back.
  ui.editor.path_mode = true;
  ui.editor.display_width = 40;
  // A full copy of the screen for the row-by-row comparison after the dialog has closed.
  const dos::Screen before = screen;
  AddKeys(keys, "2{Enter}");
  bool checked = false;
  keys.SetHook([&](std::size_t read) {
    // Only the first read matters: the dialog is then drawn, with "070" still unedited.
    if (read != 0) return;
    EXPECT_EQ(screen.RowText(11, 28, 39), "\xD5\xCD\xB5 Color \xC6\xCD");
    EXPECT_EQ(screen.RowText(13, 30, 44), "Enter Sequence:");
    // The prompt is light blue 9 on black, and the field starts in the next column, 31.
    EXPECT_EQ(screen.GetCell(30, 14), (dos::Cell{'>', 0x09}));
    EXPECT_EQ(screen.RowText(14, 31, 33), "070");
    EXPECT_EQ(screen.GetCell(31, 14).attr, 0x1F);
    EXPECT_EQ(screen.CursorColumn(), 31);
    EXPECT_EQ(screen.CursorStart(), 6);  // overwrite shape
    // This cell lies diagonally outside the window's corner at column 52, row 15, so it checks the
    // attribute 8 passed to OpenWindow.
    EXPECT_EQ(screen.GetCell(53, 16).attr, 0x08);
    checked = true;
  });
  // The digit typed at the first position replaces the 0 and leaves "70" behind it.
  EXPECT_EQ(EnterColorCode(ui), "270");
  EXPECT_TRUE(checked);
  // Comparing all 25 rows also covers the cells just outside the dialog's frame.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.RowText(row), before.RowText(row)) << row;
  }
  EXPECT_EQ(screen.WindowLeft(), 7);
  EXPECT_EQ(screen.WindowBottom(), 20);
  // Coordinates inside the window, so they match only if the window was restored too.
  EXPECT_EQ(screen.WhereX(), 5);
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_TRUE(ui.editor.path_mode);
  EXPECT_EQ(ui.editor.display_width, 40);
  // The dialog switches this on for its own field; left on, it would make the caller's next field
  // refuse letters.
  EXPECT_FALSE(ui.editor.digits_only);
}

TEST(EnterColorCodeTest, EscGivesAnEmptyText) {
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  TextUi ui(screen, keys);
  // The 9 changes the preset before Esc, so the test shows that the answer is empty rather than
  // "970" or the starting "070".
  AddKeys(keys, "9{Esc}");
  EXPECT_EQ(EnterColorCode(ui), "");
  // The dialog needs this setting for its empty answer, but a caller's own field must still get
  // its starting text back on Esc.
  EXPECT_FALSE(ui.editor.esc_empties);
}

}  // namespace
}  // namespace ui
