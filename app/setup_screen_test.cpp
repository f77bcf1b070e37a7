#include "app/setup_screen.h"

#include <gtest/gtest.h>

#include "app/run_test_fixture.h"
#include "support/text.h"
#include "tests/posted_reports.h"

using support::TrimRightChar;

namespace app {

namespace {

using Lines = std::vector<std::string>;

// Absolute screen positions of the form: line n is on row 9 + n; labels
// start at column 4, the '>' mark is at column 33, values at column 35.
int RowOfLine(int line) { return 9 + line; }
constexpr int kLabelCol = 4, kMarkCol = 33, kValueCol = 35;

// Each label is 30 characters long, so its colon falls on column 33 (4 + 29), the very cell that
// turns into '>' while the line is edited.
const char* const kLabels[] = {"Path to Receipts/Charges     :", "User Msg : Message Base Path :",
                               "User Msg : Message Base File :", "User Msg : Message Base Type :",
                               "SysOp Msg: Message Base Path :", "SysOp Msg: Message Base File :",
                               "SysOp Msg: Message Base Type :", "SysOp's Name                 :"};

// Tests queue keys in keys_ and callbacks through At, then call RunSetupMode; both must be in
// place before the run starts, because it goes through to the program's end.
class SetupTest : public RunFixture {
 protected:
  // A configuration that needs no directories: setup never looks at them.
  static PostConfig Sample() { return rvquil_test::DosSampleConfig(); }
  std::string Bytes() const { return ConfigBytes(); }
  // The line whose label is highlighted (white on blue), 0 for none.
  int Highlighted() const {
    // Two or more highlighted lines give -1, which no expected line number equals, so a highlight
    // left behind on the old line fails a test just as a missing one does.
    int found = 0;
    for (int line = 1; line <= 8; ++line) {
      if (screen_.GetCell(kLabelCol, RowOfLine(line)).attr == 0x1f) found = found ? -1 : line;
    }
    return found;
  }
  // RowText takes an inclusive last column, hence the -1. The blanks up to `width` are part of the
  // result, so expected values must be padded, as in "JAM   " for width 6.
  std::string Value(int line, int width) const {
    return screen_.RowText(RowOfLine(line), kValueCol, kValueCol + width - 1);
  }
  // Runs the hook before the key numbered `at` (0 = the first) is handed out.
  void At(size_t at, std::function<void()> check) { checks_.emplace_back(at, std::move(check)); }
  // The hook is installed on every call because some tests replace keys_ between runs. Several
  // checks may share one key position. A check whose position is not reached simply does not run,
  // so tests that depend on one set a flag inside it.
  int RunSetupMode() {
    keys_.SetHook([this](size_t read) {
      for (auto& [at, check] : checks_) {
        if (at == read) check();
      }
    });
    return Run({"-S"});
  }
  // Entries outlive a run. A test that runs setup in a loop has to clear them, since their lambdas
  // may refer to locals of the previous pass.
  std::vector<std::pair<size_t, std::function<void()>>> checks_;
};

TEST_F(SetupTest, TheFormShowsEveryLabelAndValue) {
  WriteConfig(Sample());
  // The only key is Esc, so position 0 is the form as first drawn, with nothing moved or edited.
  keys_.Key(dos::kKeyEsc);
  bool looked = false;
  At(0, [&] {
    looked = true;
    EXPECT_NE(screen_.RowText(8, 2, 78).find("Ravenquill Setup"), std::string::npos);
    for (int line = 1; line <= 8; ++line) {
      SCOPED_TRACE(line);
      EXPECT_EQ(screen_.RowText(RowOfLine(line), kLabelCol, kLabelCol + 29), kLabels[line - 1]);
      EXPECT_EQ(screen_.GetCell(kLabelCol, RowOfLine(line)).attr, line == 1 ? 0x1f : 0x07);
      EXPECT_EQ(screen_.GetCell(kValueCol, RowOfLine(line)).attr, 0x03);
    }
    // Text values are padded to the full field width of 40: 8 characters and 32 blanks here, 14
    // and 26 on the next line. Leftover characters behind a value would therefore show up.
    EXPECT_EQ(Value(1, 40), "C:\\DOOR\\" + std::string(32, ' '));
    EXPECT_EQ(Value(2, 40), "C:\\MAIL\\USERS\\" + std::string(26, ' '));
    EXPECT_EQ(Value(3, 8), "USERS   ");
    EXPECT_EQ(Value(4, 6), "JAM   ");
    EXPECT_EQ(Value(6, 8), "SYSOP   ");
    EXPECT_EQ(Value(7, 6), "Squish");
    EXPECT_EQ(Value(8, 40), "Jane Sysop" + std::string(30, ' '));
    // The setup background: shade pattern and banner.
    EXPECT_EQ(screen_.GetCell(1, 24).ch, 176);
    EXPECT_NE(screen_.RowText(2).find("Ravenquill 1.01  -  Credit Card Report Message Poster"),
              std::string::npos);
  });
  EXPECT_EQ(RunSetupMode(), 0);
  // Without this flag the test would pass even if the form had not asked for a key and the checks
  // above had not run.
  EXPECT_TRUE(looked);
}

TEST_F(SetupTest, UpAndDownWrapAround) {
  WriteConfig(Sample());
  keys_.Scan(dos::kScanUp).Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanUp);
  keys_.Scan(dos::kScanLeft).Key('x').Key(dos::kKeyEsc);
  const int expected[] = {1, 8, 1, 2, 1, 1, 1};
  for (size_t i = 0; i < 7; ++i) {
    // `i` is captured by value because the callbacks run after the loop has ended; `expected` may
    // be captured by reference because it lives until the end of the test.
    At(i, [this, i, &expected] {
      SCOPED_TRACE(i);
      EXPECT_EQ(Highlighted(), expected[i]);
    });
  }
  std::string before = Bytes();
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(SetupTest, LeavingWithoutAChangeAsksNothingAndWritesNothing) {
  // Leftovers behind the lengths and bytes behind the record stay as they are.
  PostConfigBytes record = EncodePostConfig(Sample());
  record[100] = 'L';
  const std::string bytes = rvquil_test::RecordBytes(record);
  testkit::WriteHostFile(Path("RVQUIL.DAT"), bytes + "trailing");
  // Editing a field and leaving it with Esc is no change either.
  keys_.Key(dos::kKeyEnter).Type("abc").Key(dos::kKeyEsc).Key(dos::kKeyEsc).Type("yyyy");
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_EQ(keys_.Remaining(), 4u);  // no question took a 'y'
  EXPECT_EQ(testkit::ReadHostFile(Path("RVQUIL.DAT")), bytes + "trailing");
}

TEST_F(SetupTest, EditedValuesAreSavedOnYes) {
  WriteConfig(PostConfig{});
  // Lower case and a missing final backslash are typed on purpose: "c:\door" must be stored as
  // "C:\DOOR\".
  keys_.Key(dos::kKeyEnter).Type("c:\\door").Key(dos::kKeyEnter);  // line 1
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type("c:\\mail\\").Key(dos::kKeyEnter);
  // Nine characters go into a field of eight; the 'x' is dropped and "USERS123" remains.
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type("users123x").Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter);  // *.MSG -> JAM
  keys_.Scan(dos::kScanUp).Scan(dos::kScanUp).Scan(dos::kScanUp).Scan(dos::kScanUp);
  keys_.Key(dos::kKeyEnter).Type("Jane McSysop").Key(dos::kKeyEnter);  // line 8
  keys_.Key(dos::kKeyEsc).Key('y');
  bool asked = false;
  // No key has been read yet, so Remaining() is the length of the script and minus one gives the
  // position of the final 'y'. At that moment the question is on the screen with its default
  // answer, Yes.
  At(keys_.Remaining() - 1,
     [&] { asked = screen_.RowText(13).find("Save Changes? Yes") != std::string::npos; });
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_TRUE(asked);
  // Fields that were not edited keep their defaults in `want`, so the comparison also catches an
  // edit that ends up in a neighbouring field.
  PostConfig want;
  want.ReportPath = "C:\\DOOR\\";
  want.UserBasePath = "C:\\MAIL\\";
  want.UserBaseFile = "USERS123";
  want.UserBaseType = kBaseTypeJam;
  want.SysopName = "Jane McSysop";
  EXPECT_EQ(ReadConfig(), want);
  // Comparing raw bytes goes further than ReadConfig: it also covers the file's size and bytes
  // that decoding might ignore.
  EXPECT_EQ(Bytes(), rvquil_test::RecordBytes(want));
}

TEST_F(SetupTest, AnEditShowsTheMarkAndTheFieldThenTheHighlightAgain) {
  WriteConfig(Sample());
  keys_.Key(dos::kKeyEnter).Type("x").Key(dos::kKeyEsc).Key(dos::kKeyEsc);
  // Position 1 is after Enter has opened the field and before 'x' is typed.
  At(1, [this] {
    EXPECT_EQ(screen_.GetCell(kMarkCol, RowOfLine(1)).ch, '>');
    EXPECT_EQ(screen_.GetCell(kMarkCol, RowOfLine(1)).attr, 0x09);
    EXPECT_EQ(screen_.GetCell(kLabelCol, RowOfLine(1)).attr, 0x07);
    EXPECT_EQ(screen_.GetCell(kValueCol, RowOfLine(1)).attr, 0x1f);  // editing colours
  });
  // Position 3 is after the first Esc has dropped the edit: the typed 'x' is gone, the colon is
  // back over the mark and the label is highlighted again. The second Esc then leaves the form.
  At(3, [this] {
    EXPECT_EQ(screen_.GetCell(kMarkCol, RowOfLine(1)).ch, ':');
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_EQ(Value(1, 8), "C:\\DOOR\\");
  });
  EXPECT_EQ(RunSetupMode(), 0);
}

TEST_F(SetupTest, ThreeEntersOnATypeLineComeBackButCountAsAChange) {
  testkit::WriteHostFile(Path("RVQUIL.DAT"), std::string(320, '\0'));
  keys_.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown);
  keys_.Key(dos::kKeyEnter).Key(dos::kKeyEnter).Key(dos::kKeyEnter).Key(dos::kKeyEsc).Key('Y');
  const char* shown[] = {"*.MSG ", "JAM   ", "Squish", "*.MSG "};
  for (size_t i = 0; i < 4; ++i) {
    At(3 + i, [this, i, &shown] { EXPECT_EQ(Value(4, 6), shown[i]); });
  }
  EXPECT_EQ(RunSetupMode(), 0);
  // The 'Y' was used up, so the save question was asked although the type had returned to its
  // first value. A change is noted when it is made, not found by comparing with the stored record.
  EXPECT_EQ(keys_.Remaining(), 0u);
  // Saving writes the one record: the longer file is cut to 301 bytes.
  EXPECT_EQ(Bytes(), std::string(301, '\0'));
}

TEST_F(SetupTest, NoToSaveLeavesTheFile) {
  WriteConfig(Sample());
  std::string before = Bytes();
  keys_.Scan(dos::kScanUp).Key(dos::kKeyEnter).Type(" Jr").Key(dos::kKeyEnter);
  keys_.Key(dos::kKeyEsc).Key('n');
  EXPECT_EQ(RunSetupMode(), 0);
  // With the 'n' consumed, the edit did count as a change and the question was asked; otherwise an
  // unchanged file would prove nothing.
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(SetupTest, TheSysopNameKeepsItsCaseAndPathsGetOneBackslash) {
  WriteConfig(PostConfig{});
  // This path already ends in a backslash and must not get a second one.
  keys_.Key(dos::kKeyEnter).Type("c:\\door\\").Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown);
  // A path typed with forward slashes is put in upper case too and still gets a backslash at its
  // end; its own slashes are not converted.
  keys_.Key(dos::kKeyEnter).Type("/bbs/mail/sysop").Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown);
  keys_.Key(dos::kKeyEnter).Type("mIxEd Case").Key(dos::kKeyEnter).Key(dos::kKeyEsc).Key('y');
  EXPECT_EQ(RunSetupMode(), 0);
  PostConfig c = ReadConfig();
  EXPECT_EQ(c.ReportPath, "C:\\DOOR\\");
  EXPECT_EQ(c.SysopBasePath, "/BBS/MAIL/SYSOP\\");
  EXPECT_EQ(c.SysopName, "mIxEd Case");
}

// Ctrl-End blanks the rest of a field; what is kept has no blanks at its
// end, and a path that path mode gave a backslash behind blanks keeps one
// separator at its end. The field shows what is kept.
TEST_F(SetupTest, TrailingBlanksGoAndAPathKeepsOneSeparator) {
  // `rights` decides what Ctrl-End removes. In "C:\DOOR\REPORTS", 8 presses stop behind the second
  // backslash and keep it, while 7 stop before it, leaving "C:\DOOR" to be given a new one. A path
  // blanked whole stays empty and gets no separator.
  struct Case {
    const char* name;
    int line;            // 1: a path, 3: a base file, 8: the sysop's name
    const char* before;  // the stored value
    int rights;          // Right presses from the start, then Ctrl-End (-1: none)
    const char* typed;   // typed after that (at the end when there was no Ctrl-End)
    const char* kept;
  } cases[] = {
      {"path ending in '/'", 1, "/TMP/NU/TOOLONG", 8, "", "/TMP/NU/"},
      {"path ending in '\\'", 1, "C:\\DOOR\\REPORTS", 8, "", "C:\\DOOR\\"},
      {"path ending in a name", 1, "C:\\DOOR\\REPORTS", 7, "", "C:\\DOOR\\"},
      {"blanks typed at the end", 1, "C:\\MAIL", -1, "   ", "C:\\MAIL\\"},
      {"blanks before a typed backslash", 1, "C:\\MAIL", -1, "  \\", "C:\\MAIL\\"},
      {"a path blanked whole", 1, "C:\\X\\", 0, "", ""},
      {"blanks inside a path stay", 1, "", -1, "c:\\a b\\", "C:\\A B\\"},
      {"base file", 3, "USERSXYZ", 5, "", "USERS"},
      {"sysop name", 8, "Jane Sysop Extra", 10, "", "Jane Sysop"},
      {"sysop name, blanks typed", 8, "Jane Sysop", -1, "    ", "Jane Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostConfig before = Sample();
    // One member pointer serves for both the stored and the expected value. Any line other than 1
    // or 3 selects SysopName, and the key script below moves only for 3 and 8, so a case for
    // another line needs both places extended.
    std::string PostConfig::*field = c.line == 1   ? &PostConfig::ReportPath
                                     : c.line == 3 ? &PostConfig::UserBaseFile
                                                   : &PostConfig::SysopName;
    before.*field = c.before;
    WriteConfig(before);
    // The previous pass left a callback that refers to its own `shown`, which no longer exists.
    // Fresh keys and a fresh screen keep unread keys and old text out of this pass.
    checks_.clear();
    keys_ = dos::ScriptedKeyboard();
    screen_ = dos::Screen();
    if (c.line == 3) keys_.Scan(dos::kScanDown).Scan(dos::kScanDown);
    if (c.line == 8) keys_.Scan(dos::kScanUp);
    keys_.Key(dos::kKeyEnter);
    if (c.rights >= 0) {
      for (int i = 0; i < c.rights; ++i) keys_.Scan(dos::kScanRight);
      keys_.Scan(dos::kScanCtrlEnd);
    } else {
      // An edit starts at the front of the value and inserts there, so End is needed to type
      // behind the existing text.
      keys_.Scan(dos::kScanEnd);
    }
    keys_.Type(c.typed).Key(dos::kKeyEnter);
    // The script's length so far is the position of the Esc added next, so the check sees the
    // field just after Enter accepted it. With 8 rights and nothing typed that is 1 + 8 + 1 + 1 =
    // 11.
    const size_t shown_at = keys_.Remaining();
    keys_.Key(dos::kKeyEsc).Key('y');
    const size_t width = c.line == 3 ? 8 : 40;
    std::string shown;
    At(shown_at, [&] { shown = Value(c.line, static_cast<int>(width)); });
    EXPECT_EQ(RunSetupMode(), 0);
    // The kept text must be followed by blanks up to the field's width, which shows that the cut
    // part was wiped from the screen as well.
    EXPECT_EQ(shown, c.kept + std::string(width - std::string(c.kept).size(), ' '));
    PostConfig want = before;
    want.*field = c.kept;
    EXPECT_EQ(ReadConfig(), want);
  }
}

// A path is stored with the separator setup adds, or not at all: one that
// does not fit the record's 79 characters with it is refused with a line
// under the form, and the field opens again on the text as typed.
TEST_F(SetupTest, APathThatDoesNotFitWithItsSeparatorIsRefusedAndTheFieldStaysOpen) {
  const std::string a78 = "C:\\" + std::string(73, 'A') + "\\B";  // 78 characters
  struct Case {
    const char* name;
    std::string typed;
    std::string notice;  // "" when the path is taken at once
    bool mend;           // after the refusal: End, Backspace, Enter (else Esc)
    std::string stored;
  } cases[] = {
      {"78 characters", a78, "", false, a78 + "\\"},
      {"79 ending in a separator", a78 + "\\", "", false, a78 + "\\"},
      {"79 characters", a78 + "C",
       "Too long: 80 characters with the '\\' setup adds; the field holds 79", true, a78 + "\\"},
      {"113 characters", a78 + std::string(35, 'C'),
       "Too long: 114 characters with the '\\' setup adds; the field holds 79", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(PostConfig{});
    checks_.clear();
    keys_ = dos::ScriptedKeyboard();
    screen_ = dos::Screen();
    keys_.Key(dos::kKeyEnter).Type(c.typed).Key(dos::kKeyEnter);
    std::string notice;
    bool open = false;
    At(keys_.Remaining(), [&] {
      notice = TrimRightChar(screen_.RowText(18, 4, 76), ' ');
      open = screen_.GetCell(kMarkCol, RowOfLine(1)).ch == '>';
    });
    std::string cleared = "x";
    if (!c.notice.empty()) {
      if (c.mend) {
        keys_.Scan(dos::kScanEnd).Key(dos::kKeyBackspace).Key(dos::kKeyEnter);
      } else {
        keys_.Key(dos::kKeyEsc);
      }
      At(keys_.Remaining(), [&] { cleared = TrimRightChar(screen_.RowText(18, 4, 76), ' '); });
    }
    keys_.Key(dos::kKeyEsc).Key('y');
    EXPECT_EQ(RunSetupMode(), 0);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(open, !c.notice.empty());
    if (!c.notice.empty()) {
      EXPECT_EQ(cleared, "");
    }
    EXPECT_EQ(ReadConfig().ReportPath, c.stored);
    // Nothing changed after Esc: no question took the 'y'.
    EXPECT_EQ(keys_.Remaining(), c.stored.empty() ? 1u : 0u);
  }
}

// A name with colour codes that make it longer than its field is refused
// too, never stored cut.
TEST_F(SetupTest, ANameLongerThanItsFieldThroughColourCodesIsRefused) {
  WriteConfig(PostConfig{});
  keys_.Scan(dos::kScanUp).Key(dos::kKeyEnter).Type(std::string(38, 'n'));
  keys_.Key(dos::kKeyCtrlP).Key(dos::kKeyEnter);  // "%070%" at position 39
  keys_.Key(dos::kKeyEnter);
  std::string notice;
  At(keys_.Remaining(), [&] { notice = TrimRightChar(screen_.RowText(18, 4, 76), ' '); });
  keys_.Key(dos::kKeyEsc).Key(dos::kKeyEsc);
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_EQ(notice, "Too long: 43 characters; the field holds 40");
  EXPECT_EQ(ReadConfig(), PostConfig{});
}

// On a terminal Alt+letter arrives as the PC's Alt key codes (extended
// keys): the form, the field editor and the question ignore them, so a
// form never closes and no question is answered by them.
TEST_F(SetupTest, AltKeysNeitherLeaveTheFormNorAnswerTheQuestion) {
  WriteConfig(PostConfig{});
  const dos::KeyCode alt_n = dos::KeyCode::Scan(dos::AltScanCode('n'));
  const dos::KeyCode alt_y = dos::KeyCode::Scan(dos::AltScanCode('y'));
  keys_.Key(dos::kKeyEnter).Type("c:\\d").Add(alt_n).Add(alt_y).Type("x").Key(dos::kKeyEnter);
  keys_.Add(alt_n).Add(alt_y);
  int highlighted = 0;
  At(keys_.Remaining(), [&] { highlighted = Highlighted(); });
  keys_.Key(dos::kKeyEsc).Add(alt_n).Add(alt_y);
  std::string question;
  At(keys_.Remaining(), [&] { question = screen_.RowText(13); });
  keys_.Key('y');
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_EQ(highlighted, 1);
  EXPECT_NE(question.find("Save Changes? Yes"), std::string::npos) << question;
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(ReadConfig().ReportPath, "C:\\DX\\");
}

TEST_F(SetupTest, ADamagedTypeByteShowsQuestionMarksAndEnterMakesItMsg) {
  PostConfig c = Sample();
  // Neither 9 nor 200 is one of the three known types. Only the first is edited, so the second
  // shows that saving does not repair values the user left alone.
  c.UserBaseType = 9;
  c.SysopBaseType = 200;
  WriteConfig(c);
  keys_.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown).Key(dos::kKeyEnter);
  keys_.Key(dos::kKeyEsc).Key('y');
  At(0, [this] {
    EXPECT_EQ(Value(4, 6), "??????");
    EXPECT_EQ(Value(7, 6), "??????");
  });
  // Keys 0 to 2 are the Downs and key 3 is Enter, so position 4 shows its result: an unknown type
  // goes to the first of the cycle, not to a following number.
  At(4, [this] { EXPECT_EQ(Value(4, 6), "*.MSG "); });
  EXPECT_EQ(RunSetupMode(), 0);
  EXPECT_EQ(ReadConfig().UserBaseType, kBaseTypeMsg);
  EXPECT_EQ(ReadConfig().SysopBaseType, 200);  // untouched, kept as found
}

TEST_F(SetupTest, WithoutTheFileItAsksToRecreate) {
  struct Case {
    uint8_t answer;
    bool made;
  };
  // Esc counts as No, and Enter takes the default shown, Yes.
  for (Case c :
       {Case{'n', false}, Case{dos::kKeyEsc, false}, Case{'y', true}, Case{dos::kKeyEnter, true}}) {
    SCOPED_TRACE(c.answer);
    // A pass answered with Yes creates the file, so it is removed each time to bring the question
    // up again.
    std::filesystem::remove(Path("rvquil.dat"));
    checks_.clear();
    keys_ = dos::ScriptedKeyboard();
    screen_ = dos::Screen();
    // The Esc is for the form, which opens only after Yes. As nothing was changed, it leaves
    // without a save question.
    keys_.Key(c.answer).Key(dos::kKeyEsc);
    bool asked = false;
    At(0, [&] {
      asked =
          screen_.RowText(13).find("Error opening RVQUIL.DAT.  Recreate? Yes") != std::string::npos;
    });
    EXPECT_EQ(RunSetupMode(), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(testkit::HostFileExists(Path("rvquil.dat")), c.made);
    if (c.made) {
      EXPECT_EQ(Bytes(), std::string(301, '\0'));
    }
    // The user's screen is back either way.
    EXPECT_EQ(screen_.GetCell(1, 24).ch, ' ');
    EXPECT_FALSE(screen_.CursorHidden());
  }
}

// The form needs a whole 80 x 25 screen with cursor addressing; on a
// user's terminal with less, setup refuses in one line and touches nothing.
TEST_F(SetupTest, ATerminalThatCannotShowTheFormIsRefused) {
  // The default viewer stands for keys from a pipe and is not held to a size. On a terminal both
  // limits count separately, 80x25 being just enough, and an unknown size of 0x0 is refused like
  // one that is too small.
  struct Case {
    const char* name;
    dos::ScreenViewer viewer;
    const char* refusal;  // after "this one: "; empty: the form runs
  } cases[] = {
      {"keys from a pipe", {}, ""},
      {"80x25", {true, true, 80, 25, "xterm"}, ""},
      {"larger", {true, true, 132, 50, "tmux-256color"}, ""},
      {"60x20", {true, true, 60, 20, "screen"}, "60x20, TERM=screen"},
      {"one row short", {true, true, 80, 24, "xterm"}, "80x24, TERM=xterm"},
      {"one column short", {true, true, 79, 25, "xterm"}, "79x25, TERM=xterm"},
      {"no cursor addressing", {true, false, 80, 25, "dumb"}, "80x25, TERM=dumb"},
      {"TERM unset", {true, false, 100, 30, ""}, "100x30, TERM="},
      {"size unknown", {true, true, 0, 0, "vt100"}, "0x0, TERM=vt100"},
  };
  WriteConfig(Sample());
  const std::string before = Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.viewer = c.viewer;
    keys_ = dos::ScriptedKeyboard();
    keys_.Scan(dos::kScanUp).Key(dos::kKeyEnter).Type("x").Key(dos::kKeyEnter);
    keys_.Key(dos::kKeyEsc).Key('y');
    const bool refused = *c.refusal != '\0';
    EXPECT_EQ(Run({"-S"}), refused ? 1 : 0);
    if (refused) {
      EXPECT_EQ(failure_, std::string("rvquil: setup needs a terminal of at least 80x25 with "
                                      "cursor addressing (this one: ") +
                              c.refusal + ")");
      EXPECT_EQ(keys_.Remaining(), 6u);  // not one key read
      EXPECT_EQ(Bytes(), before);
    } else {
      EXPECT_EQ(failure_, "");
      EXPECT_EQ(keys_.Remaining(), 0u);
      EXPECT_EQ(ReadConfig().SysopName, "xJane Sysop");
      // The accepted run has changed the name, so the sample is written again; later refusals
      // compare the file with `before`.
      WriteConfig(Sample());
    }
  }
}

TEST_F(SetupTest, AShortFileStopsSetupWithAReadError) {
  testkit::WriteHostFile(Path("RVQUIL.DAT"), "short");
  // This key would answer a question to recreate the file. The content found unchanged at the end
  // shows that a short file is reported as an error instead of being replaced.
  keys_.Key('y');
  EXPECT_EQ(RunSetupMode(), 100);
  EXPECT_NE(failure_.find("shorter than 301 bytes"), std::string::npos) << failure_;
  EXPECT_EQ(testkit::ReadHostFile(Path("RVQUIL.DAT")), "short");
}

// The new record is written beside the old one: a full disk leaves the old
// file as it was, and no new one.
TEST_F(SetupTest, AFailedSaveStopsWithTheCodeAndKeepsTheOldFile) {
  WriteConfig(Sample());
  const std::string old_record = ConfigBytes();
  keys_.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown).Key(dos::kKeyEnter);
  keys_.Key(dos::kKeyEsc).Key('y');
  dos::ArmFault({dos::FileCall::kWrite, "RVQUIL.*", 1, 101, false});
  EXPECT_EQ(RunSetupMode(), 101);
  EXPECT_NE(failure_.find("rvquil.dat is left as it was"), std::string::npos) << failure_;
  EXPECT_EQ(ConfigBytes(), old_record);
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.new")));
}

TEST_F(SetupTest, SetupModeNeverTouchesTheLog) {
  WriteConfig(Sample());
  keys_.Key(dos::kKeyEsc);
  // -S takes effect although other switches stand before and behind it: no log is created and no
  // message base is called.
  EXPECT_EQ(Run({"-N5", "-S", "-?"}), 0);
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
  EXPECT_TRUE(bases().calls.empty());
}

// Setup inside a posting run, when RVQUIL.DAT is missing.
class SetupInPostingTest : public SetupTest {
 protected:
  // Keys that fill the whole form with StandardConfig's values.
  void TypeStandardForm() {
    PostConfig c = StandardConfig();
    keys_.Key(dos::kKeyEnter).Type(c.ReportPath).Key(dos::kKeyEnter);
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.UserBasePath).Key(dos::kKeyEnter);
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.UserBaseFile).Key(dos::kKeyEnter);
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter);  // JAM
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.SysopBasePath).Key(dos::kKeyEnter);
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.SysopBaseFile).Key(dos::kKeyEnter);
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Key(dos::kKeyEnter);  // Squish
    keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.SysopName).Key(dos::kKeyEnter);
    keys_.Key(dos::kKeyEsc);
  }
  Lines Untimed() const {
    Lines lines = StatusLines();
    // Cuts the eight characters of the time and the blank behind it, so ": 12:34:56 Finished!"
    // becomes ": Finished!" and can be compared with a fixed text.
    for (std::string& line : lines) line.erase(2, 9);
    return lines;
  }
};

TEST_F(SetupInPostingTest, AFreshInstallationRunsSetupAndGoesOnWithTheNewSettings) {
  WriteReport("RECEIPT.1", "Caller......: John Caller\r\n");
  WriteReport("LASTCHG.1", "charge\r\n");
  keys_.Key('y');
  TypeStandardForm();
  keys_.Key('y');
  Lines on_screen;
  dos::SetDelayForTests([&](uint32_t) {
    for (int row = 9; row <= 20; ++row) on_screen.push_back(screen_.RowText(row, 7, 73));
  });
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(keys_.Remaining(), 0u);
  EXPECT_EQ(Bytes().size(), 301u);
  PostConfig saved = ReadConfig();
  EXPECT_EQ(saved.UserBasePath, support::UpperText(Path("mail/users")) + "\\");
  EXPECT_EQ(saved.SysopName, "Jane Sysop");
  EXPECT_EQ(saved.UserBaseType, kBaseTypeJam);
  EXPECT_EQ(saved.SysopBaseType, kBaseTypeSquish);
  EXPECT_EQ(Untimed(), rvquil_test::Joined({{"! Error opening RVQUIL.DAT... Running SETUP."},
                                            rvquil_test::BothPostedLines()}));
  EXPECT_EQ(bases().saved.size(), 2u);
  EXPECT_TRUE(DoorFiles().empty());
  // The status lines go on inside the processing window, in order.
  ASSERT_EQ(on_screen.size(), 12u);
  Lines logged = StatusLines();
  for (size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(on_screen[i].substr(0, logged[i].size()), logged[i]);
  }
}

// The run goes on with what was saved: the summary goes to the sysop's
// name without the blanks typed behind it.
TEST_F(SetupInPostingTest, TheRunUsesTheValuesAsSaved) {
  WriteReport("LASTCHG.1", "charge\r\n");
  keys_.Key('y');
  PostConfig c = StandardConfig();
  c.SysopName = "Jane Sysop   ";
  c.SysopBasePath = Path("mail/sysop") + "   ";
  keys_.Key(dos::kKeyEnter).Type(c.ReportPath).Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanUp).Scan(dos::kScanUp).Scan(dos::kScanUp).Scan(dos::kScanUp);
  keys_.Key(dos::kKeyEnter).Type(c.SysopBasePath).Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.SysopBaseFile).Key(dos::kKeyEnter);
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Key(dos::kKeyEnter);  // Squish
  keys_.Scan(dos::kScanDown).Key(dos::kKeyEnter).Type(c.SysopName).Key(dos::kKeyEnter);
  keys_.Key(dos::kKeyEsc).Key('y');
  ASSERT_EQ(Post(), 0);
  PostConfig saved = ReadConfig();
  EXPECT_EQ(saved.SysopName, "Jane Sysop");
  EXPECT_EQ(saved.SysopBasePath, support::UpperText(Path("mail/sysop")) + "\\");
  ASSERT_EQ(bases().saved.size(), 1u);
  EXPECT_EQ(bases().saved[0].recipient, "Jane Sysop");
}

// A posting run without RVQUIL.DAT falls back to setup: on a terminal that
// cannot show the form it ends as setup does, and the log says why.
TEST_F(SetupInPostingTest, ATerminalThatCannotShowTheFormEndsTheRun) {
  WriteReport("RECEIPT.1", "x\r\n");
  output_.viewer = {true, true, 60, 20, "screen"};
  keys_.Key('y');
  EXPECT_EQ(Post(), 1);
  const std::string refusal =
      "setup needs a terminal of at least 80x25 with cursor addressing (this one: 60x20, "
      "TERM=screen)";
  EXPECT_EQ(failure_, "rvquil: " + refusal);
  EXPECT_EQ(Untimed(), (Lines{"! Error opening RVQUIL.DAT... Running SETUP.", "! " + refusal}));
  // The 'y' is still unread: the terminal is checked before the question to recreate the file, so
  // no file is made either.
  EXPECT_EQ(keys_.Remaining(), 1u);
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.dat")));
  EXPECT_TRUE(bases().calls.empty());
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

TEST_F(SetupInPostingTest, UnsavedEditsStillServeTheRun) {
  WriteReport("LASTCHG.1", "charge\r\n");
  keys_.Key('y');
  TypeStandardForm();
  keys_.Key('n');
  ASSERT_EQ(Post(), 0);
  // Yes to the first question created the zero record and No to the second left it so. The message
  // posted below therefore got its recipient from the values held in memory.
  EXPECT_EQ(Bytes(), std::string(301, '\0'));
  ASSERT_EQ(bases().saved.size(), 1u);
  EXPECT_EQ(bases().saved[0].recipient, "Jane Sysop");
}

TEST_F(SetupInPostingTest, NoToRecreateEndsTheRunAtOnce) {
  WriteReport("RECEIPT.1", "x\r\n");
  keys_.Key('n');
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(Untimed(), Lines{"! Error opening RVQUIL.DAT... Running SETUP."});
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.dat")));
  // The run ends without the delay that closes a completed one, and the report stays for a later
  // run.
  EXPECT_TRUE(delays_.empty());
  EXPECT_TRUE(bases().calls.empty());
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

TEST_F(SetupInPostingTest, AFileThatStillCannotBeOpenedEndsTheRun) {
  WriteReport("RECEIPT.1", "x\r\n");
  keys_.Key('y').Key(dos::kKeyEsc);
  // Opens of RVQUIL.DAT: the run's (missing), setup's (missing), setup's
  // read (the create was of the new record beside it), and the run's second
  // open, which fails here.
  dos::ArmFault({dos::FileCall::kOpen, "RVQUIL.DAT", 4, 5, false});
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(Untimed(), (Lines{"! Error opening RVQUIL.DAT... Running SETUP.",
                              "! Error re-opening RVQUIL.DAT... Exiting."}));
  EXPECT_TRUE(bases().calls.empty());
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

}  // namespace

}  // namespace app
