// rvquil -S on a real pseudo-terminal: a private tmux server (never the
// user's), 80 x 25, LANG=C.UTF-8. The test types into the form as a sysop
// would, reads what the pane shows, and checks the record saved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "tests/rvquil_program.h"

using app::PostConfig;

namespace rvquil_test {
namespace {

// Runs a shell command and answers what it printed.
std::string Shell(const std::string& command) {
  static testkit::TempDir scratch;
  const std::string out = scratch / "out";
  std::filesystem::remove(out);
  // The command's status shows in what it printed; nothing else is needed.
  (void)std::system((command + " > '" + out + "' 2>/dev/null").c_str());
  return testkit::ReadHostFile(out);
}

std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char ch : text) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

class TmuxServer {
 public:
  TmuxServer()
      : name_("rvq-test-" + std::to_string(std::random_device{}()) + "-" +
              std::to_string(counter_++)) {}
  ~TmuxServer() { Shell(Tmux("kill-server") + " 2>/dev/null"); }

  std::string Tmux(const std::string& args) const {
    return "tmux -L " + name_ + " -f /dev/null " + args;
  }
  // Starts command in a detached session (80 x 25 unless told otherwise)
  // whose pane stays after the program ends. The option is set in the same
  // tmux command as the session is made, before the server can see a
  // program that ends at once end: set afterwards, the session could be
  // gone with it.
  bool Start(const std::string& dir, const std::string& command, int columns = 80,
             int rows = 25) const {
    std::string run = "cd " + Quoted(dir) + " && LANG=C.UTF-8 LC_ALL=C.UTF-8 exec " + command;
    int rc = std::system(
        (Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
              " -s t " + Quoted(run) + " \\; set-option -t t remain-on-exit on") +
         " >/dev/null")
            .c_str());
    return rc == 0;
  }
  std::string Pane() const { return Shell(Tmux("capture-pane -p -t t")); }
  // The pane and its history, with lines the terminal wrapped joined again.
  std::string JoinedPane() const { return Shell(Tmux("capture-pane -p -J -S - -t t")); }
  void Keys(const std::string& keys) const { Shell(Tmux("send-keys -t t " + keys)); }
  void Literal(const std::string& text) const { Shell(Tmux("send-keys -t t -l " + Quoted(text))); }
  bool Dead() const { return Shell(Tmux("display-message -p -t t '#{pane_dead}'")) == "1\n"; }
  // Whether the terminal in the pane shows its cursor.
  bool CursorShown() const {
    return Shell(Tmux("display-message -p -t t '#{cursor_flag}'")) == "1\n";
  }

  // Polls the pane until it shows text; false after 15 seconds.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Polls the pane until it no longer shows text; false after 15 seconds.
  bool WaitGone(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (Pane().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForExit() const {
    for (int i = 0; i < 300; ++i) {
      if (Dead()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static inline int counter_ = 0;
  std::string name_;
};

using TerminalSetupTest = ProgramDir;

TEST_F(TerminalSetupTest, TypingCyclingEscAndYesSaveTheRecord) {
  WriteConfig(PostConfig{});
  TmuxServer tmux;
  ASSERT_TRUE(tmux.Start(dir_.path(), "./rvquil -S"));
  ASSERT_TRUE(tmux.WaitFor("Ravenquill Setup")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("Ravenquill 1.01  -  Credit Card Report Message Poster"), std::string::npos);
  EXPECT_NE(pane.find("Path to Receipts/Charges     :"), std::string::npos);
  EXPECT_NE(pane.find("SysOp's Name                 :"), std::string::npos);
  EXPECT_NE(pane.find("\u2591"), std::string::npos) << pane;  // the background pattern
  EXPECT_NE(pane.find("\u2552"), std::string::npos) << pane;  // frame style 8 corner

  tmux.Keys("Enter");
  tmux.Literal("c:\\door\\reports");
  ASSERT_TRUE(tmux.WaitFor("C:\\DOOR\\REPORTS")) << tmux.Pane();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("C:\\DOOR\\REPORTS\\")) << tmux.Pane();

  tmux.Keys("Down Down Down Enter");
  ASSERT_TRUE(tmux.WaitFor("User Msg : Message Base Type : JAM")) << tmux.Pane();

  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Save Changes? Yes")) << tmux.Pane();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Pane();
  // The terminal is the user's again: the form is gone from the pane.
  EXPECT_EQ(tmux.Pane().find("Ravenquill Setup"), std::string::npos) << tmux.Pane();

  PostConfig want;
  want.ReportPath = "C:\\DOOR\\REPORTS\\";
  want.UserBaseType = app::kBaseTypeJam;
  EXPECT_EQ(ConfigBytes(), RecordBytes(want));
}

// Paths are stored whole with their separator or refused in the form; keys
// a terminal sends as ESC and more bytes (Alt+N, Alt+Y, a sequence the key
// table lacks) neither close the form nor answer its question, while Esc
// alone leaves as always.
TEST_F(TerminalSetupTest, LongPathsAreRefusedAndAltKeysAreNoEsc) {
  WriteConfig(PostConfig{});
  TmuxServer tmux;
  ASSERT_TRUE(tmux.Start(dir_.path(), "./rvquil -S"));
  ASSERT_TRUE(tmux.WaitFor("Ravenquill Setup")) << tmux.Pane();
  const std::string p78 = "/" + std::string(75, 'A') + "/B";
  ASSERT_EQ(p78.size(), 78u);

  // 113 characters: refused, and Esc gives the field back unchanged.
  tmux.Keys("Enter");
  tmux.Literal(p78 + std::string(35, 'C'));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Too long: 114 characters with the '\\' setup adds; the field holds 79"))
      << tmux.Pane();
  // A key sent within the escape delay after it would make it Alt+key, as
  // no hand can: the next keys wait until the Esc is seen.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitGone("Too long")) << tmux.Pane();
  // 79 characters: refused; one character less is taken with its separator.
  tmux.Keys("Down Enter");
  tmux.Literal(p78 + "C");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Too long: 80 characters")) << tmux.Pane();
  tmux.Keys("End BSpace Enter");
  // Alt+N, Alt+Y and an unknown sequence on the form and in a field: the
  // form goes on (the next Enter still cycles the type).
  tmux.Keys("Down Down M-n M-y");
  Shell(tmux.Tmux("send-keys -t t -H 1b 5b 39 39 7e"));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("User Msg : Message Base Type : JAM")) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("Too long"), std::string::npos) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("Save Changes?"), std::string::npos) << tmux.Pane();
  // 78 characters: taken at once with its separator.
  tmux.Keys("Down Enter");
  tmux.Literal(p78);
  tmux.Keys("M-n M-y Enter");
  ASSERT_TRUE(tmux.WaitFor("SysOp Msg: Message Base Path : /AAAA")) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("Too long"), std::string::npos) << tmux.Pane();
  // Esc alone leaves; the question takes no Alt key for its answer.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Save Changes? Yes")) << tmux.Pane();
  tmux.Keys("M-n M-y");
  Shell(tmux.Tmux("send-keys -t t -H 1b 5b 39 39 7e"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(tmux.Dead());
  EXPECT_NE(tmux.Pane().find("Save Changes? Yes"), std::string::npos) << tmux.Pane();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Pane();

  PostConfig want;
  want.UserBasePath = p78 + "\\";
  want.UserBaseType = app::kBaseTypeJam;
  want.SysopBasePath = p78 + "\\";
  EXPECT_EQ(ConfigBytes(), RecordBytes(want));
}

TEST_F(TerminalSetupTest, APostingRunShowsItsStatusLinesInTheProcessingWindow) {
  WriteConfig(MsgConfig());
  WriteReport("LASTCHG.4", "charge\r\n");
  TmuxServer tmux;
  // Traced where strace is there: the run on a terminal pauses 2 seconds.
  std::string command;
  for (const std::string& word : SleepTracePrefix(Path("trace.txt"))) command += word + " ";
  ASSERT_TRUE(tmux.Start(dir_.path(), command + "./rvquil -N4"));
  // The closing pause keeps the screen up for two seconds.
  ASSERT_TRUE(tmux.WaitFor("Finished!")) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("Ravenquill"), std::string::npos);
  EXPECT_NE(pane.find("Processing..."), std::string::npos) << pane;
  EXPECT_TRUE(std::regex_search(pane, std::regex(R"(! \d\d:\d\d:\d\d Error opening RECEIPT\.4)")))
      << pane;
  EXPECT_TRUE(
      std::regex_search(pane, std::regex(R"(: \d\d:\d\d:\d\d Posting Last Charge Information)")))
      << pane;
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Pane();
  EXPECT_EQ(tmux.Pane().find("Processing..."), std::string::npos);
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
  if (!command.empty()) {
    EXPECT_EQ(SleptSeconds(testkit::ReadHostFile(Path("trace.txt"))), std::vector<int>{2});
  }
}

// A run started in the background of a terminal session ("rvquil -N5 &" in
// a BBS's event script) may not take the terminal: taking it stops the
// process (SIGTTOU), and it would never post nor end. It runs headless.
TEST_F(TerminalSetupTest, ABackgroundRunOnATerminalPostsAndEndsByItself) {
  WriteConfig(MsgConfig());
  WriteReport("LASTCHG.5", "charge\r\n");
  TmuxServer tmux;
  // An interactive shell: the job gets a process group of its own, keeps
  // the terminal as standard input and output, and is stopped by SIGTTOU
  // should it take the terminal (its wait then answers 150).
  ASSERT_TRUE(tmux.Start(dir_.path(), "bash --norc --noprofile -i -c " +
                                          Quoted("./rvquil -N5 & wait $!; echo \"RC=$?\"")));
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Pane();
  EXPECT_NE(tmux.Pane().find("RC=0"), std::string::npos) << tmux.Pane();
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
  EXPECT_TRUE(DoorFiles().empty());
}

// The cursor shows while a field is edited, in insert mode (the tall
// shape) as in overwrite mode, whatever terminal the program is told it
// is on, and is hidden on the form between edits.
class CursorTest : public ProgramDir, public ::testing::WithParamInterface<const char*> {};

TEST_P(CursorTest, TheCursorShowsInBothModesWhileAFieldIsEdited) {
  WriteConfig(PostConfig{});
  TmuxServer tmux;
  ASSERT_TRUE(tmux.Start(dir_.path(), std::string("env TERM=") + GetParam() + " ./rvquil -S"));
  ASSERT_TRUE(tmux.WaitFor("Ravenquill Setup")) << tmux.Pane();
  EXPECT_FALSE(tmux.CursorShown());
  tmux.Keys("Enter");
  tmux.Literal("a");  // insert mode, as every edit starts
  ASSERT_TRUE(tmux.WaitFor("> A")) << tmux.Pane();
  EXPECT_TRUE(tmux.CursorShown());
  tmux.Keys("IC");  // Ins: overwrite mode
  tmux.Literal("b");
  ASSERT_TRUE(tmux.WaitFor("> AB")) << tmux.Pane();
  EXPECT_TRUE(tmux.CursorShown());
  tmux.Keys("IC");
  tmux.Literal("c");
  ASSERT_TRUE(tmux.WaitFor("> ABC")) << tmux.Pane();
  EXPECT_TRUE(tmux.CursorShown());
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor(": ABC\\")) << tmux.Pane();
  EXPECT_FALSE(tmux.CursorShown());
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Save Changes?")) << tmux.Pane();
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Pane();
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorTest,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           std::string name = row.param;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// A terminal that cannot show the 80 x 25 form: setup says so in one line,
// exits with 1 and leaves RVQUIL.DAT as it was; nothing of the form shows.
struct SmallTerminal {
  const char* name;
  int columns, rows;
  const char* env;  // how TERM is set for the program
  const char* seen;
};

void PrintTo(const SmallTerminal& c, std::ostream* os) { *os << c.name; }

class RefusedTerminalTest : public ProgramDir,
                            public ::testing::WithParamInterface<SmallTerminal> {};

const char kRefusal[] = "rvquil: setup needs a terminal of at least 80x25 with cursor addressing";

TEST_P(RefusedTerminalTest, SetupSaysWhatItNeedsAndChangesNothing) {
  const SmallTerminal& c = GetParam();
  WriteConfig(MsgConfig());
  TmuxServer tmux;
  ASSERT_TRUE(tmux.Start(
      dir_.path(), std::string("env ") + c.env + " sh -c " + Quoted("./rvquil -S; echo RC=$?"),
      c.columns, c.rows));
  ASSERT_TRUE(tmux.WaitFor("RC=")) << tmux.Pane();
  const std::string pane = tmux.JoinedPane();
  EXPECT_NE(pane.find(std::string(kRefusal) + " (this one: " + c.seen + ")\nRC=1"),
            std::string::npos)
      << pane;
  EXPECT_EQ(pane.find("Ravenquill Setup"), std::string::npos) << pane;
  EXPECT_EQ(ConfigBytes(), RecordBytes(MsgConfig()));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RefusedTerminalTest,
    ::testing::Values(SmallTerminal{"Small", 60, 20, "TERM=screen", "60x20, TERM=screen"},
                      SmallTerminal{"OneRowShort", 80, 24, "TERM=xterm", "80x24, TERM=xterm"},
                      SmallTerminal{"Dumb", 80, 25, "TERM=dumb", "80x25, TERM=dumb"},
                      SmallTerminal{"NoTerm", 80, 25, "-u TERM", "80x25, TERM="}),
    [](const ::testing::TestParamInfo<SmallTerminal>& row) { return std::string(row.param.name); });

// A posting run without RVQUIL.DAT falls back to setup: on such a terminal it
// ends the same way, and says so in its log too.
TEST_F(TerminalSetupTest, APostingRunThatNeedsSetupOnASmallTerminalEndsTheSameWay) {
  WriteReport("RECEIPT.1", "Caller......: John Caller\r\n");
  TmuxServer tmux;
  ASSERT_TRUE(tmux.Start(dir_.path(), "env TERM=screen sh -c " + Quoted("./rvquil -N1; echo RC=$?"),
                         60, 20));
  ASSERT_TRUE(tmux.WaitFor("RC=")) << tmux.Pane();
  const std::string pane = tmux.JoinedPane();
  const std::string refusal = std::string(kRefusal).substr(std::string("rvquil: ").size()) +
                              " (this one: 60x20, TERM=screen)";
  EXPECT_NE(pane.find("rvquil: " + refusal + "\nRC=1"), std::string::npos) << pane;
  EXPECT_EQ(
      RunLines(LogLines()),
      (std::vector<std::string>{"! Error opening RVQUIL.DAT... Running SETUP.", "! " + refusal}));
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.dat")));
  EXPECT_EQ(DoorFiles(), std::vector<std::string>{"RECEIPT.1"});
}

}  // namespace
}  // namespace rvquil_test
