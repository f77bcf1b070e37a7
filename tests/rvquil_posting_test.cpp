// The posting run of the real rvquil binary, headless, in a temporary
// program directory: reports posted into *.MSG bases, missing reports, a
// missing base directory, backups, the log's lines, a fresh installation
// that runs setup from keys on standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/text.h"
#include "tests/posted_reports.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/rvquil_program.h"

using app::PostConfig;
using support::UpperText;

namespace rvquil_test {
namespace {

// Checks the one receipt in the user base and the one charge in the sysop base. The sysop's name
// plays two parts: it is the sender of the receipt and the recipient of the charge. A fatal
// assertion in here returns from this helper alone, so the calling test goes on with its next
// line.
void ExpectPosted(const std::vector<StoredMessage>& users, const std::vector<StoredMessage>& sysop,
                  const std::string& sysop_name = "Jane Sysop") {
  // The subjects carry the date of the run, so they are matched by shape. regex_match must cover
  // the whole subject, so text before or after the date fails too. Being static, the patterns are
  // compiled once and reused by later calls.
  static const std::regex receipt_subject(R"(Receipt for \d\d/\d\d/\d\d)");
  static const std::regex charge_subject(R"(New Charge on \d\d/\d\d/\d\d)");
  // The size check has to be fatal and come first: users[0] on an empty vector would be undefined
  // behaviour.
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].sender, sysop_name);
  EXPECT_EQ(users[0].recipient, "John Caller");
  EXPECT_TRUE(std::regex_match(users[0].subject, receipt_subject)) << users[0].subject;
  // Masking and then comparing with the mask demands both bits, 0x0001 and 0x0100; a plain
  // non-zero test would accept either one. Other attribute bits may be set without failing the
  // check.
  EXPECT_EQ(users[0].attributes & 0x0101, 0x0101);  // private and local
  EXPECT_EQ(users[0].text, reliability::PostedText(kReceiptLines));
  ASSERT_EQ(sysop.size(), 1u);
  EXPECT_EQ(sysop[0].sender, "Ravenquill");
  EXPECT_EQ(sysop[0].recipient, sysop_name);
  EXPECT_TRUE(std::regex_match(sysop[0].subject, charge_subject)) << sysop[0].subject;
  EXPECT_EQ(sysop[0].text, reliability::PostedText(kChargeLines));
}

using PostingProgramTest = ProgramDir;

TEST_F(PostingProgramTest, BothReportsArePostedAndDeleted) {
  WriteConfig(MsgConfig());
  WriteSampleReports(1);
  testkit::ProgramResult r = Run({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");  // headless: nothing is drawn
  EXPECT_EQ(RunLines(LogLines()), BothPostedLines());
  // The raw log is three lines longer than what RunLines returns for the run. The append test
  // below counts on the same three lines per run when it works out where the second run starts.
  EXPECT_EQ(LogLines().size(), 3 + BothPostedLines().size());
  ExpectPosted(Messages(Path("mail/users")), Messages(Path("mail/sysop")));
  EXPECT_TRUE(DoorFiles().empty());
}

// A BBS runs the program headless after every call of the door: it ends
// as soon as the reports are done, without the closing pause of a run on a
// terminal (which the terminal tests see).
TEST_F(PostingProgramTest, AHeadlessRunEndsWithoutPausing) {
  const std::string trace = Path("trace.txt");
  // An empty prefix means strace cannot be used and the test is skipped. Otherwise the first word
  // is the program to start and the rest are its arguments; the rvquil command is appended, so
  // that strace runs it.
  std::vector<std::string> words = SleepTracePrefix(trace);
  if (words.empty()) GTEST_SKIP() << "strace is not installed";
  WriteConfig(MsgConfig());
  WriteReport("LASTCHG.1", kLastCharge);
  words.insert(words.end(), {exe_, "-N1"});
  testkit::ProgramResult r =
      Run(std::vector<std::string>(words.begin() + 1, words.end()), "", words.front());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
  EXPECT_EQ(RunLines(LogLines()).back(), ": Finished!");
  // Without this check a trace that was never written could pass for a run that never slept, since
  // the next line expects an empty list.
  EXPECT_TRUE(testkit::HostFileExists(trace));
  EXPECT_EQ(SleptSeconds(testkit::ReadHostFile(trace)), std::vector<int>{});
}

TEST_F(PostingProgramTest, TheLogIsAppendedToRunAfterRun) {
  // The old log lies under an upper-case name, while other tests look for rvquil.log. The counts
  // below expect its line and both runs in one log.
  testkit::WriteHostFile(Path("RVQUIL.LOG"), "an older line\r\n");
  WriteConfig(MsgConfig());
  ASSERT_EQ(Run({"-N1"}).exit_status, 0);
  // The second run spells the option with a slash and a small letter; it has to be taken just like
  // -N1, as the same lines are expected from it.
  ASSERT_EQ(Run({"/n1"}).exit_status, 0);
  Lines log = LogLines();
  ASSERT_GT(log.size(), 1u);
  EXPECT_EQ(log[0], "an older line");
  const Lines missing = Joined({MissingReportLines("RECEIPT.1", Path("door/RECEIPT.1")),
                                MissingReportLines("LASTCHG.1", Path("door/LASTCHG.1")),
                                {": Finished!"}});
  EXPECT_EQ(RunLines(log, 1), missing);
  // The second argument is the index at which a run starts. The older line takes index 0, so run
  // one starts at 1, and run two after that run's three extra lines and its missing.size() lines.
  EXPECT_EQ(RunLines(log, 1 + 3 + missing.size()), missing);
  EXPECT_EQ(log.size(), 1 + 2 * (3 + missing.size()));
}

struct MissingCase {
  const char* name;
  bool receipt, charge;
  // The table is built before any test has its temporary directory, so paths are written with '@'
  // and completed inside the test.
  Lines lines;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingReportTest : public ProgramDir, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingReportTest, TheOtherReportIsStillPosted) {
  const MissingCase& c = GetParam();
  WriteConfig(MsgConfig());
  if (c.receipt) WriteReport("RECEIPT.1", kReceipt);
  if (c.charge) WriteReport("LASTCHG.1", kLastCharge);
  testkit::ProgramResult r = Run({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  Lines expected = c.lines;  // '@' stands for the temporary directory
  for (std::string& line : expected) {
    // Replaces the first '@' of a line, so a line may hold one at most. "@door/RECEIPT.1" becomes
    // the temporary directory followed by "door/RECEIPT.1", which works because Path("") ends in a
    // separator.
    if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, Path(""));
  }
  EXPECT_EQ(RunLines(LogLines()), expected);
  EXPECT_EQ(Messages(Path("mail/users")).size(), c.receipt ? 1u : 0u);
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), c.charge ? 1u : 0u);
  // Holds in all three cases: a posted report is erased, and a missing one leaves neither a file
  // nor a backup behind.
  EXPECT_TRUE(DoorFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, MissingReportTest,
    ::testing::Values(MissingCase{"Neither", false, false,
                                  Joined({MissingReportLines("RECEIPT.1", "@door/RECEIPT.1"),
                                          MissingReportLines("LASTCHG.1", "@door/LASTCHG.1"),
                                          {": Finished!"}})},
                      MissingCase{"NoReceipt", false, true,
                                  Joined({MissingReportLines("RECEIPT.1", "@door/RECEIPT.1"),
                                          ChargePostedLines(),
                                          {": Finished!"}})},
                      MissingCase{"NoLastCharge", true, false,
                                  Joined({ReceiptPostedLines(),
                                          MissingReportLines("LASTCHG.1", "@door/LASTCHG.1"),
                                          {": Finished!"}})}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PostingProgramTest, AMissingBaseDirectoryMovesTheReportToItsBackup) {
  PostConfig c = MsgConfig();
  // Only the user base is pointed at a missing directory. The sysop base stays usable, which lets
  // the test show that the charge is still posted after the receipt has failed.
  c.UserBasePath = Path("mail/gone");
  WriteConfig(c);
  WriteSampleReports(1);
  testkit::ProgramResult r = Run({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(RunLines(LogLines()),
            Joined({{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
                     ": Opening Message Base: USERS", "! Msg Base USERS: Path does not exist!",
                     ReasonLine(Path("mail/gone/")), "! Error opening Message Base!",
                     "! Renaming RECEIPT.1 to RECEIPT.BAK"},
                    ChargePostedLines(),
                    {": Finished!"}}));
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.BAK"});
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")), kReceipt);
  // The run must report the missing directory, not create it.
  EXPECT_FALSE(std::filesystem::exists(Path("mail/gone")));
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
}

TEST_F(PostingProgramTest, BackupsKeepTheLetterCaseTheDoorGaveTheReports) {
  PostConfig c = MsgConfig();
  // With neither base reachable both reports end up as backups in one run, one from a lower-case
  // name and one from an upper-case name.
  c.UserBasePath = c.SysopBasePath = Path("nowhere");
  WriteConfig(c);
  WriteReport("receipt.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  testkit::ProgramResult r = Run({"-N1"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const Lines log = RunLines(LogLines());
  // The log names the files as they are on disk.
  EXPECT_NE(std::find(log.begin(), log.end(), "! Renaming receipt.1 to receipt.bak"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "! Renaming LASTCHG.1 to LASTCHG.BAK"), log.end());
  EXPECT_EQ(DoorFiles(), (Lines{"LASTCHG.BAK", "receipt.bak"}));
  EXPECT_EQ(testkit::ReadHostFile(Path("door/receipt.bak")), kReceipt);
  EXPECT_EQ(testkit::ReadHostFile(Path("door/LASTCHG.BAK")), kLastCharge);
}

// Three runs on node 7, each with fresh reports and the backups of the earlier runs still in
// place. Each report's text carries the letter of its pass, so the contents at the end prove that
// no earlier backup was overwritten.
TEST_F(PostingProgramTest, BackupsKLAndMInTurn) {
  PostConfig c = MsgConfig();
  c.UserBasePath = c.SysopBasePath = Path("nowhere");
  WriteConfig(c);
  for (char b : {'K', 'L', 'M'}) {
    SCOPED_TRACE(b);
    WriteReport("RECEIPT.7", std::string("Caller......: John Caller\r\nreceipt ") + b + "\r\n");
    WriteReport("LASTCHG.7", std::string("charge ") + b + "\r\n");
    // The log is appended to, so it is removed before each pass; otherwise the lines of earlier
    // passes would come first in the comparison.
    std::filesystem::remove(Path("rvquil.log"));
    testkit::ProgramResult r = Run({"-N7"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    Lines expected;
    for (const char* report : {"RECEIPT", "LASTCHG"}) {
      expected.push_back(std::string(": Reading ") + report + ".7 ...");
      // The log names the receipt's reading twice and the charge's once, so the line just added is
      // repeated for RECEIPT.
      if (report[0] == 'R') expected.push_back(expected.back());
      const char* file = report[0] == 'R' ? "USERS" : "SYSOP";
      expected.push_back(std::string(": Opening Message Base: ") + file);
      expected.push_back(std::string("! Msg Base ") + file + ": Path does not exist!");
      expected.push_back(ReasonLine(Path("nowhere/")));
      expected.push_back("! Error opening Message Base!");
      // Each name tried is logged, including those already taken. In pass K that is .BAK alone; in
      // pass M the lines name .BAK, .BAL and .BAM, and the last is the one that succeeds.
      for (char t = 'K'; t <= b; ++t) {
        expected.push_back(std::string("! Renaming ") + report + ".7 to " + report + ".BA" + t);
      }
    }
    expected.push_back(": Finished!");
    EXPECT_EQ(RunLines(LogLines()), expected);
  }
  // The backups keep the letter case the door gave the reports.
  EXPECT_EQ(DoorFiles(), (Lines{"LASTCHG.BAK", "LASTCHG.BAL", "LASTCHG.BAM", "RECEIPT.BAK",
                                "RECEIPT.BAL", "RECEIPT.BAM"}));
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")),
            "Caller......: John Caller\r\nreceipt K\r\n");
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAL")),
            "Caller......: John Caller\r\nreceipt L\r\n");
  EXPECT_EQ(testkit::ReadHostFile(Path("door/LASTCHG.BAM")), "charge M\r\n");
}

// A caller's name and RVQUIL.DAT come from outside: their control bytes
// reach the log in caret form, so that "cat RVQUIL.LOG" runs no escape
// sequence and no text forges a line; the message keeps the name as it is.
TEST_F(PostingProgramTest, ControlBytesFromOutsideReachTheLogInCaretForm) {
  PostConfig c = MsgConfig();
  // The line break inside the base's file name would start a forged '!' line if logged raw. Caret
  // form flips bit 0x40 of a control byte: 0x0D becomes ^M, 0x0A ^J, 0x1B ^[ and 0x7F ^?. The
  // message still arrives in mail/users, so the odd name matters to the log alone.
  c.UserBaseFile = "U\r\n! X";
  WriteConfig(c);
  WriteReport("RECEIPT.1", "Caller......: Evil\x1b]0;owned\x07\x1b[2J\x7f\r\n");
  testkit::ProgramResult r = Run({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(
      RunLines(LogLines()),
      (Lines{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
             ": Opening Message Base: U^M^J! X", ": Posting Receipt to: Evil^[]0;owned^G^[[2J^?",
             ": Erasing RECEIPT.1", ": Reading LASTCHG.1 ...", "! Error opening LASTCHG.1",
             ReasonLine(Path("door/LASTCHG.1")), ": Finished!"}));
  const std::string log = testkit::ReadHostFile(Path("rvquil.log"));
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](char ch) {
                            // Where char is signed, bytes from 0x80 up are negative and would
                            // count as below 32; the cast prevents that. Byte 0x7F is not caught
                            // here, but the exact line comparison above covers it.
                            return static_cast<unsigned char>(ch) < 32 && ch != '\r' && ch != '\n';
                          }),
            0);
  std::vector<StoredMessage> users = Messages(Path("mail/users"));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].recipient, "Evil\x1b]0;owned\x07\x1b[2J\x7f");
}

TEST_F(PostingProgramTest, ARenamedProgramFindsItsFilesBesideIt) {
  // The program directory is where the executable is, whatever its name.
  std::filesystem::create_directories(Path("bbs/door-tools"));
  std::string renamed = Path("bbs/door-tools/postreports");
  // The executable is moved, not copied, so it has to be started by its new path, passed as the
  // third argument of Run.
  std::filesystem::rename(exe_, renamed);
  PostConfig c = MsgConfig();
  testkit::WriteHostFile(Path("bbs/door-tools/RVQUIL.DAT"), RecordBytes(c));
  WriteReport("LASTCHG.2", kLastCharge);
  testkit::ProgramResult r = Run({"-N2"}, "", renamed);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(testkit::HostFileExists(Path("bbs/door-tools/rvquil.log")));
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
}

TEST_F(PostingProgramTest, AShortConfigurationStopsWithItsCodeAndAClearLine) {
  // The record is 301 bytes long, so 300 bytes is the longest file that is still too short.
  testkit::WriteHostFile(Path("RVQUIL.DAT"), RecordBytes(MsgConfig()).substr(0, 300));
  WriteSampleReports(1);
  testkit::ProgramResult r = Run({"-N1"});
  EXPECT_EQ(r.exit_status, 100);
  EXPECT_EQ(r.err,
            "rvquil: error 100 reading " + Path("RVQUIL.DAT") + " (shorter than 301 bytes)\n");
  // A BBS throws standard error away: the log says it too.
  EXPECT_EQ(RunLines(LogLines()),
            Lines{"! error 100 reading " + Path("RVQUIL.DAT") + " (shorter than 301 bytes)"});
  // The configuration is read before any report is touched, so both reports keep their own names
  // and no backup is made.
  EXPECT_EQ(DoorFiles(), (Lines{"LASTCHG.1", "RECEIPT.1"}));
  EXPECT_TRUE(testkit::ListHostDir(Path("mail/users")).empty());
  EXPECT_TRUE(testkit::ListHostDir(Path("mail/sysop")).empty());
}

// The disk is full when the run writes its log: the stop is on standard
// error only, and the log is as it was, not even part of a line added.
TEST_F(PostingProgramTest, ALogThatCannotBeWrittenGetsNoLineOfItsFailure) {
  WriteConfig(MsgConfig());
  WriteReport("RECEIPT.1", kReceipt);
  const std::string old_log = "an older line\r\n";
  testkit::WriteHostFile(Path("rvquil.log"), old_log);
  reliability::Launch l;
  l.program = exe_;
  l.args = {"-N1"};
  l.cwd = dir_.path();
  // The limit equals the 15 bytes already in the log, so the first byte appended would go beyond
  // it. Launch is used directly here because it carries this limit.
  l.file_size_limit = old_log.size();
  EXPECT_EQ(reliability::WaitProgram(reliability::StartProgram(l)), 101);
  EXPECT_EQ(testkit::ReadHostFile(Path("rvquil.log")), old_log);
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

TEST_F(PostingProgramTest, HelpAndTheMissingNodeTextStayOnStandardOutput) {
  testkit::ProgramResult help = Run({"-?"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Ravenquill 1.01  -  Credit Card Report Message Poster"),
            std::string::npos);
  EXPECT_NE(help.out.find("\nSyntax:  RVQUIL [options]\n\nOptions:\n\n"
                          "         -N[#]   = Node # number to process\n"
                          "         -S      = Enter SETUP mode\n"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("No node number specified."), std::string::npos);
  // A node option without a number is answered with the notice and the syntax text, and still
  // exits with 0. Neither this run nor the help run may create a log.
  testkit::ProgramResult none = Run({"-Nx"});
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_NE(none.out.find("\n\nNo node number specified.\n\n\nSyntax:  RVQUIL [options]\n"),
            std::string::npos)
      << none.out;
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
}

// Keys that fill the whole setup form with these values and leave it.
std::string FormKeys(const PostConfig& c) {
  std::string k;
  // Enter opens the field, the text is typed, and Enter closes it. This suits an empty form with
  // the cursor on its first field: old text is not cleared first. The base types in c are not
  // used, as the keys leave both at *.MSG.
  k += kEnter + c.ReportPath + kEnter;
  k += kDown + kEnter + c.UserBasePath + kEnter;
  k += kDown + kEnter + c.UserBaseFile + kEnter;
  k += kDown;  // the type stays *.MSG
  k += kDown + kEnter + c.SysopBasePath + kEnter;
  k += kDown + kEnter + c.SysopBaseFile + kEnter;
  k += kDown + kEnter + kEnter + kEnter;  // JAM, Squish, back to *.MSG
  k += kDown + kEnter + c.SysopName + kEnter;
  return k + kEsc;
}

TEST_F(PostingProgramTest, AFreshInstallationRunsSetupFromTheKeysAndPosts) {
  WriteSampleReports(1);
  PostConfig typed = MsgConfig();
  typed.ReportPath = Path("door");
  typed.SysopBasePath = Path("mail/sysop");
  typed.SysopName = "Jane McSysop";
  // The first "y" accepts recreating the configuration and the last one saves the form. The same
  // run then goes on to post.
  testkit::ProgramResult r = Run({"-N1"}, "y" + FormKeys(typed) + "y");
  EXPECT_EQ(r.exit_status, 0) << r.err;

  // Upper-case paths with one backslash added, the name as typed.
  PostConfig stored = typed;
  // The stored paths differ from the real directories in letter case and end in a backslash, yet
  // the posting below must find the door and both bases through them.
  stored.ReportPath = UpperText(typed.ReportPath) + "\\";
  stored.UserBasePath = UpperText(typed.UserBasePath) + "\\";
  stored.SysopBasePath = UpperText(typed.SysopBasePath) + "\\";
  EXPECT_EQ(ConfigBytes(), RecordBytes(stored));

  EXPECT_EQ(RunLines(LogLines()),
            Joined({{"! Error opening RVQUIL.DAT... Running SETUP."}, BothPostedLines()}));
  ExpectPosted(Messages(Path("mail/users")), Messages(Path("mail/sysop")), "Jane McSysop");
  EXPECT_TRUE(DoorFiles().empty());
}

TEST_F(PostingProgramTest, NoToTheRecreateQuestionEndsTheRun) {
  WriteReport("RECEIPT.1", kReceipt);
  testkit::ProgramResult r = Run({"-N1"}, "n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(RunLines(LogLines()), Lines{"! Error opening RVQUIL.DAT... Running SETUP."});
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.dat")));
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

TEST_F(PostingProgramTest, SetupModeWritesTheRecordByteForByte) {
  // An older, longer record with leftovers is replaced by exactly 301 bytes.
  PostConfig old = MsgConfig();
  old.SysopName = "A Much Longer Earlier Sysop Name";
  // The extra bytes make the file longer than a record, so saving must cut it and not just
  // overwrite its start. The 32-character name serves the same end inside the record: none of it
  // may survive behind "Bo".
  testkit::WriteHostFile(Path("RVQUIL.DAT"), RecordBytes(old) + "extra");
  std::string keys;
  // A field is edited from its first character: Del takes the old text away.
  std::string del40;
  // Forty presses are more than the 32 characters of the old name; the surplus has nothing left to
  // delete.
  for (int i = 0; i < 40; ++i) del40 += kDel;
  // The cursor starts on the first field, so Up wraps round to the last one, the sysop's name. The
  // following Ups walk backwards through the form.
  keys += kUp + kEnter + del40 + "Bo" + kEnter;           // the name
  keys += kUp + kEnter;                                   // sysop type: JAM
  // Five Backspaces remove "SYSOP"; the "sq" typed in its place is expected in the record as "SQ".
  keys += kUp + kEnter + kEnd + "\b\b\b\b\bsq" + kEnter;  // sysop file, Backspace from the end
  keys += kEsc + "y";
  testkit::ProgramResult r = Run({"-S"}, keys);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  PostConfig want = old;
  want.SysopName = "Bo";
  want.SysopBaseType = app::kBaseTypeJam;
  want.SysopBaseFile = "SQ";
  EXPECT_EQ(ConfigBytes(), RecordBytes(want));
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
}

// Ctrl-End blanks the rest of a field: setup keeps no blank at the end of
// a text, and a path keeps the one separator it ends in; the next run posts
// to the name as the sysop sees it.
TEST_F(PostingProgramTest, SetupKeepsNoBlanksAtTheEndOfAText) {
  PostConfig old = MsgConfig();
  old.ReportPath = Path("door") + "/reports";
  old.SysopName = "Jane Sysop Extra";
  WriteConfig(old);
  const std::string ctrl_end = "\033[1;5F", right = "\033[C";
  std::string keys = kEnter;
  // One step right for each character up to and including the slash after "door", so that Ctrl-End
  // blanks "reports". The count comes from the path itself because the temporary directory's
  // length can vary.
  for (size_t i = 0; i < Path("door/").size(); ++i) keys += right;
  keys += ctrl_end + kEnter;
  keys += kUp + kEnter;
  // Ten steps pass over "Jane Sysop", leaving " Extra" to be blanked.
  for (int i = 0; i < 10; ++i) keys += right;
  keys += ctrl_end + kEnter + kEsc + "y";
  testkit::ProgramResult r = Run({"-S"}, keys);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  PostConfig want = old;
  want.ReportPath = Path("door") + "/";
  want.SysopName = "Jane Sysop";
  EXPECT_EQ(ConfigBytes(), RecordBytes(want));

  WriteReport("LASTCHG.1", kLastCharge);
  ASSERT_EQ(Run({"-N1"}).exit_status, 0);
  std::vector<StoredMessage> sysop = Messages(Path("mail/sysop"));
  ASSERT_EQ(sysop.size(), 1u);
  EXPECT_EQ(sysop[0].recipient, "Jane Sysop");
  EXPECT_TRUE(DoorFiles().empty());
}

TEST_F(PostingProgramTest, SetupModeWithoutKeysChangesNothing) {
  WriteConfig(MsgConfig());
  // With no keys given, setup has to end by itself with status 0 and without saving.
  testkit::ProgramResult r = Run({"-S"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(ConfigBytes(), RecordBytes(MsgConfig()));
}

}  // namespace
}  // namespace rvquil_test
