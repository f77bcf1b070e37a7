/*
 * Runs whole postings on report files with a recording message base, then compares the traces they
 * leave: the base calls, the status lines on the screen and in the log, the files in the door
 * directory and the exit status. A test writes the configuration and the reports first, arms a
 * fault or sets the base's answers when it wants a failure, and then calls Post(). The record in
 * bases() and the door directory outlive a run, so loops over several cases reset what they
 * compare.
 */
#include "app/report_posting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/run_test_fixture.h"
#include "tests/posted_reports.h"

namespace app {

namespace {

using rvquil_test::BothPostedLines;
using rvquil_test::ChargePostedLines;
using rvquil_test::Joined;
using rvquil_test::kChargeLines;
using rvquil_test::kLastCharge;
using rvquil_test::kReceipt;
using rvquil_test::kReceiptLines;
using rvquil_test::Lines;
using rvquil_test::MissingReportLines;
using rvquil_test::ReasonLine;
using rvquil_test::ReceiptPostedLines;

class PostingTest : public RunFixture {
 protected:
  // The calls of one complete posting, from Make to Destroy.
  Lines Posting(const std::string& path, const std::string& sender, const std::string& recipient,
                const std::string& subject, const Lines& body) const {
    // The tests compare this list with the record as a whole, so the order counts as much as the
    // calls: flags and names are set before the first text line, and the base is closed before it
    // is destroyed.
    Lines calls = {"Make",
                   "SetBasePath(" + path + ")",
                   "BaseExists",
                   "OpenBase",
                   "BeginNewMessage",
                   "SetUnscannedFlag(true)",
                   "SetLocalFlag(true)",
                   "SetPrivateFlag(true)",
                   "SetSenderName(" + sender + ")",
                   "SetRecipientName(" + recipient + ")",
                   "SetSubjectText(" + subject + ")",
                   "PutKludge(\x01PID: Ravenquill 1.01)"};
    for (const auto& line : body) calls.push_back("PutLine(" + line + ")");
    for (const char* line : {"PutLine()", "PutLine(--- Ravenquill 1.01)", "PutLine()",
                             "SaveMessage", "CloseBase", "Destroy"}) {
      calls.push_back(line);
    }
    return calls;
  }
  // Takes its first list by value, so the result is built in a copy and the caller's list stays as
  // it was.
  static Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(PostingTest, BothReportsArePostedInTheExactComposeOrderAndDeleted) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(failure_, "");

  // The receipt goes first, to the user base under the sysop's name; the charge follows, to the
  // sysop base with the sysop as recipient.
  Lines expected = Concat(
      Posting(UserBasePath(), "Jane Sysop", "John Caller", "Receipt for 03/05/96", kReceiptLines),
      Posting(SysopBasePath(), "Ravenquill", "Jane Sysop", "New Charge on 03/05/96", kChargeLines));
  EXPECT_EQ(bases().calls, expected) << bases().Joined();
  // Each base made must have been destroyed again by the end of the run.
  EXPECT_EQ(bases().alive, 0);
  ASSERT_EQ(bases().saved.size(), 2u);
  EXPECT_EQ(bases().saved[0].flags, (std::set<std::string>{"Local", "Private", "Unscanned"}));
  // Every line ends in a carriage return. The PID line comes first and the closing lines last,
  // with an empty line on either side of the program's name.
  EXPECT_EQ(bases().saved[0].text,
            "\x01PID: Ravenquill 1.01\rThank you for your order\rCaller......: John Caller\r"
            "Amount......: $25.00\r\r--- Ravenquill 1.01\r\r");

  // The header, then each line at the time of the fixed clock.
  Lines log = {"", "--- Created by Ravenquill 1.01 on 03/05/96 14:07:09", ""};
  // The time goes in behind the mark and its blank: ": Erasing RECEIPT.1" becomes ": 14:07:09
  // Erasing RECEIPT.1". The line is a copy because insert changes it.
  for (std::string line : BothPostedLines()) log.push_back(line.insert(2, "14:07:09 "));
  EXPECT_EQ(LogLines(), log);
  EXPECT_TRUE(DoorFiles().empty());
  EXPECT_EQ(delays_, (std::vector<uint32_t>{2000}));
}

TEST_F(PostingTest, StatusLinesShowOnTheScreenAsInTheLogScreenFirst) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  Lines on_screen;
  // The status screen has to be read during the closing pause: when Post() returns, the screen
  // found at the start is back and the window is gone.
  dos::SetDelayForTests([&](uint32_t) {
    // Rows 9 to 20 and columns 7 to 73, 67 columns wide, are the inside of the processing window.
    for (int row = 9; row <= 20; ++row) {
      std::string text = screen_.RowText(row, 7, 73);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) on_screen.push_back(text);
    }
    EXPECT_EQ(screen_.GetCell(7, 9).attr, 0x03);  // cyan on black
    // The status screen: shade pattern, banner, processing window.
    EXPECT_EQ(screen_.GetCell(1, 24).ch, 176);
    EXPECT_EQ(screen_.GetCell(79, 24).ch, 176);
    EXPECT_EQ(screen_.GetCell(80, 24).ch, ' ');
    EXPECT_EQ(screen_.RowText(2, 3, 55), "Ravenquill 1.01  -  Credit Card Report Message Poster");
    EXPECT_EQ(screen_.RowText(7, 5, 75), "\xd5\xcd\xb5 Ravenquill \xc6" + std::string(36, '\xcd') +
                                             "\xb5 Processing... \xc6\xcd\xb8");
    EXPECT_EQ(screen_.GetCell(8, 7).attr, 0x1e);    // titles yellow on blue
    EXPECT_EQ(screen_.GetCell(76, 10).attr, 0x08);  // the window's shadow
    EXPECT_TRUE(screen_.CursorHidden());
  });
  ASSERT_EQ(Post(), 0);
  // The screen wraps a line longer than the window's 67 columns.
  Lines unwrapped;
  // A row is taken as the rest of the line before it when that line fills its rows completely. The
  // remainder is tested, not the length itself, so that a line running over three rows (67, then
  // 134 characters) is joined too.
  for (const std::string& row : on_screen) {
    if (!unwrapped.empty() && unwrapped.back().size() % 67 == 0) {
      unwrapped.back() += row;
    } else {
      unwrapped.push_back(row);
    }
  }
  EXPECT_EQ(unwrapped, StatusLines());
  // Five lines for the posted receipt, three for the LASTCHG.1 that was not written, and the
  // closing "Finished!".
  EXPECT_EQ(unwrapped.size(), 9u);
}

TEST_F(PostingTest, AStatusLineIsOnTheScreenBeforeItIsInTheLog) {
  WriteConfig(StandardConfig());
  // The header takes three writes; the first status line fails to be logged.
  dos::ArmFault({dos::FileCall::kWrite, "RVQUIL.LOG", 4, 101, false});
  // The code of the failed write comes back as the exit status.
  EXPECT_EQ(Post(), 101);
  // Columns 7 to 38 hold exactly the 32 characters of this line. It stands on the screen while the
  // log has no status line, which proves the order of the two.
  EXPECT_EQ(screen_.RowText(9, 7, 38), ": 14:07:09 Reading RECEIPT.1 ...");
  EXPECT_TRUE(StatusLines().empty());
}

TEST_F(PostingTest, TheScreenFoundAtTheStartIsPutBack) {
  WriteConfig(StandardConfig());
  // A marked cell and a cursor away from the corner make the old screen recognizable; a blank one
  // could not be told from a screen that was merely cleared.
  screen_.SetCell(40, 12, dos::Cell{'X', 0x1e});
  screen_.GotoXY(10, 20);
  dos::Screen before = screen_;
  ASSERT_EQ(Post(), 0);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // ASSERT ends the test at the first wrong cell, where EXPECT could report up to 2000 of
      // them.
      ASSERT_EQ(screen_.GetCell(col, row), before.GetCell(col, row)) << col << "," << row;
    }
  }
  EXPECT_EQ(screen_.CursorColumn(), 10);
  EXPECT_EQ(screen_.CursorRow(), 20);
  EXPECT_FALSE(screen_.CursorHidden());
  EXPECT_EQ(screen_.TextAttr(), 0x07);
}

// Every row of the failure tables, for both reports.
struct FailureRow {
  const char* name;
  void (*arrange)(PostConfig& config, testkit::RecordingAnswers& answers);
  Lines receipt_lines;    // between "Opening Message Base: USERS" and the next report
  bool report_backed_up;  // else untouched
  bool base_closed;
};

TEST_F(PostingTest, FailureTable) {
  const FailureRow rows[] = {
      {"base directory missing",
       [](PostConfig& c, testkit::RecordingAnswers&) {
         // The user path has no separator at its end and the sysop path has one, so "gone" is
         // attached differently. Both must come out as the same kind of path in the reason line,
         // "@/gone/".
         c.UserBasePath += "/gone";
         c.SysopBasePath += "gone\\";
       },
       {"! Msg Base USERS: Path does not exist!", "! @/gone/: No such file or directory",
        "! Error opening Message Base!", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       false},
      {"opener cannot open the base",
       [](PostConfig&, testkit::RecordingAnswers& a) { a.open_base = 3; },
       {"! Error opening Message Base!", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       false},
      {"opener cannot create the base",
       [](PostConfig&, testkit::RecordingAnswers& a) {
         // A base that does not exist has to be created, so here the answer of the creation
         // decides and not that of the opening.
         a.base_exists = false;
         a.create_base = 5;
       },
       {"! Error opening Message Base!", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       false},
      {"no memory for the base",
       [](PostConfig&, testkit::RecordingAnswers& a) { a.make_fails = true; },
       {"! Error opening Message Base!", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       false},
      {"base type that no format has",
       [](PostConfig& c, testkit::RecordingAnswers&) { c.UserBaseType = c.SysopBaseType = 7; },
       {"! Error opening Message Base!", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       false},
      // The recording base fails without the system: the code says why.
      {"SaveMessage fails",
       [](PostConfig&, testkit::RecordingAnswers& a) { a.save_message = 5; },
       {"! Error saving Message...", "! @/USERS: Access denied",
        "! Renaming RECEIPT.1 to RECEIPT.BAK"},
       true,
       true},
      {"success",
       [](PostConfig&, testkit::RecordingAnswers&) {},
       {": Posting Receipt to: John Caller", ": Erasing RECEIPT.1"},
       false,
       true},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A backup left by the row before would push this row's report on to .BAL, so the door
    // directory starts empty.
    std::filesystem::remove_all(Path("door"));
    MakeDir("door");
    std::filesystem::remove(Path("rvquil.log"));
    // Resets the answers together with the calls, so it must come before arrange, which sets the
    // answers for this row.
    bases() = testkit::RecordingLog{};
    PostConfig config = StandardConfig();
    row.arrange(config, bases().answers);
    // Written after arrange, or its changes to the paths and base types would never reach the run.
    WriteConfig(config);
    WriteReport("RECEIPT.1", kReceipt);
    WriteReport("LASTCHG.1", kLastCharge);
    // Failures of the base are handled ones: the report is backed up, the other report gets its
    // turn, and the exit status stays 0.
    ASSERT_EQ(Post(), 0);

    // The receipt is read twice, once to find the caller and once more for the message. The charge
    // needs no caller and shows a single "Reading" line.
    Lines receipt = {": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
                     ": Opening Message Base: USERS"};
    for (std::string line : row.receipt_lines) {
      // '@' stands for the path of the base, which depends on the test directory and cannot be
      // written in the table.
      if (size_t at = line.find('@'); at != std::string::npos) {
        line.replace(at, 1, Path("mail/users"));
      }
      receipt.push_back(line);
    }
    Lines charge = {": Reading LASTCHG.1 ...", ": Opening Message Base: SYSOP"};
    for (std::string line : row.receipt_lines) {
      // '@' is replaced last, so that the other two replacements cannot touch the path put in for
      // it.
      for (auto [from, to] : {std::pair<std::string, std::string>{"USERS", "SYSOP"},
                              {"RECEIPT", "LASTCHG"},
                              {"@", Path("mail/sysop")}}) {
        // Repeats until nothing is found, because a name can occur twice in a line: "Renaming
        // RECEIPT.1 to RECEIPT.BAK" needs two passes. It ends only as long as the new text does
        // not contain the old.
        for (size_t at; (at = line.find(from)) != std::string::npos;)
          line.replace(at, from.size(), to);
      }
      // This line differs in its wording, not just in the name, so the replacements above cannot
      // produce it.
      if (line == ": Posting Receipt to: John Caller") line = ": Posting Last Charge Information";
      charge.push_back(line);
    }
    Lines expected = receipt;
    expected.insert(expected.end(), charge.begin(), charge.end());
    expected.push_back(": Finished!");
    Lines got = StatusLines();
    // Nine characters behind the mark and its blank: "14:07:09" and the blank after it.
    for (std::string& line : got) line.erase(2, 9);  // the time
    EXPECT_EQ(got, expected);

    // A backup keeps the letter case the door gave the report.
    Lines files = row.report_backed_up ? Lines{"LASTCHG.BAK", "RECEIPT.BAK"} : Lines{};
    EXPECT_EQ(DoorFiles(), files);
    if (row.report_backed_up) {
      EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")), kReceipt);
      EXPECT_EQ(testkit::ReadHostFile(Path("door/LASTCHG.BAK")), kLastCharge);
    }
    // One close for each report, or none at all when the base was never opened. A failed save
    // still closes it.
    EXPECT_EQ(bases().Count("CloseBase"), row.base_closed ? 2 : 0);
    EXPECT_EQ(bases().alive, 0);
    EXPECT_EQ(bases().saved.size(), row.report_backed_up ? 0u : 2u);
  }
}

TEST_F(PostingTest, MissingReportsAreReportedAndTheOtherOneStillPosted) {
  struct Case {
    const char* name;
    bool receipt;
    bool charge;
    Lines lines;
  };
  const Case cases[] = {
      {"neither", false, false,
       Joined({MissingReportLines("RECEIPT.1", Path("door/RECEIPT.1")),
               MissingReportLines("LASTCHG.1", Path("door/LASTCHG.1")),
               {": Finished!"}})},
      {"receipt only", true, false,
       Joined({ReceiptPostedLines(),
               MissingReportLines("LASTCHG.1", Path("door/LASTCHG.1")),
               {": Finished!"}})},
      {"charge only", false, true,
       Joined({MissingReportLines("RECEIPT.1", Path("door/RECEIPT.1")),
               ChargePostedLines(),
               {": Finished!"}})},
  };
  WriteConfig(StandardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The door directory needs no clearing, since each case ends with it empty.
    std::filesystem::remove(Path("rvquil.log"));
    bases() = testkit::RecordingLog{};
    if (c.receipt) WriteReport("RECEIPT.1", kReceipt);
    if (c.charge) WriteReport("LASTCHG.1", kLastCharge);
    ASSERT_EQ(Post(), 0);
    Lines got = StatusLines();
    for (std::string& line : got) line.erase(2, 9);
    EXPECT_EQ(got, c.lines);
    // One message for each report that was there: a missing report neither adds one nor stops the
    // other.
    EXPECT_EQ(bases().saved.size(), (c.receipt ? 1u : 0u) + (c.charge ? 1u : 0u));
    EXPECT_TRUE(DoorFiles().empty());
  }
}

TEST_F(PostingTest, BackupsAreTakenFromKUpwardAndNeverOverwritten) {
  PostConfig config = StandardConfig();
  // With no directory for either base, every run has to back up both reports.
  config.UserBasePath = config.SysopBasePath = Path("nowhere");
  WriteConfig(config);
  for (char b : {'K', 'L', 'M'}) {
    SCOPED_TRACE(b);
    WriteReport("RECEIPT.1", std::string("receipt ") + b);
    WriteReport("LASTCHG.1", std::string("charge ") + b);
    ASSERT_EQ(Post(), 0);
    // These are the lines of the latest run alone, although the runs share one log.
    Lines got = StatusLines();
    Lines renames;
    for (std::string& line : got) {
      // Cuts the mark, the time and their blanks, 2 + 9 characters.
      if (line.find("Renaming") != std::string::npos) renames.push_back(line.substr(11));
    }
    Lines expected;
    for (const char* report : {"RECEIPT", "LASTCHG"}) {
      // Each name tried costs a status line, also when it turns out to be taken. The run for 'M'
      // therefore shows .BAK, .BAL and .BAM for each report, and only the last of them succeeds.
      for (char t = 'K'; t <= b; ++t) {
        expected.push_back(std::string("Renaming ") + report + ".1 to " + report + ".BA" + t);
      }
    }
    EXPECT_EQ(renames, expected);
  }
  // Looked at after the last run, so a later backup written over an earlier one would show as the
  // wrong text.
  for (char b : {'K', 'L', 'M'}) {
    EXPECT_EQ(testkit::ReadHostFile(Path(std::string("door/RECEIPT.BA") + b)),
              std::string("receipt ") + b);
    EXPECT_EQ(testkit::ReadHostFile(Path(std::string("door/LASTCHG.BA") + b)),
              std::string("charge ") + b);
  }
  // Three runs with two reports each, and no report or claim left beside the backups.
  EXPECT_EQ(DoorFiles().size(), 6u);
}

TEST_F(PostingTest, WhenEveryBackupNameIsTakenTheReportStays) {
  PostConfig config = StandardConfig();
  config.UserBasePath = Path("nowhere");
  WriteConfig(config);
  // Every name from 'K' to 255 exists already in one of its spellings.
  for (int b = 'K'; b <= 255; ++b) {
    // A backslash separates directories in a DOS path, so no file is made for it. The run tries
    // that letter all the same, as the count below shows.
    if (b == '\\' || b == '/') continue;
    std::string name = "RECEIPT.BA" + std::string(1, static_cast<char>(b));
    // Names are matched in any letter case, so the files for 'K' to 'Z' already block 'k' to 'z'.
    if (b >= 'a' && b <= 'z') continue;  // the lower-case spelling of 'A'..'Z'
    testkit::WriteHostFile(Path("door/" + name), "old");
  }
  // 'A' to 'J' lie before 'K' and were not made above, so their lower-case spellings need files of
  // their own. The whole name is in lower case here, which must block the backup just as well.
  for (int b = 'a'; b <= 'j'; ++b) {
    testkit::WriteHostFile(Path(std::string("door/receipt.ba") + static_cast<char>(b)), "old");
  }
  WriteReport("RECEIPT.1", kReceipt);
  ASSERT_EQ(Post(), 0);
  int renames = 0;
  for (const std::string& line : StatusLines()) {
    if (line.find("Renaming RECEIPT.1") != std::string::npos) ++renames;
  }
  // One attempt for each character from 'K' (75) to 255: 255 - 75 + 1 = 181.
  EXPECT_EQ(renames, 181);
  // With no backup name free, the report ends under its own name again and not under the claim it
  // had during the run.
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.1")), kReceipt);
}

// The caller's name as a mail scan looks for it. A receipt whose caller
// lines give no name reaches nobody: it goes, whole, to its backup.
TEST_F(PostingTest, CallerLine) {
  // The expected caller also selects the branch below: an empty one means the receipt must end as
  // a backup.
  struct Case {
    const char* name;
    std::string report;
    std::string caller;  // empty: not posted
  };
  const Case cases[] = {
      {"no caller line", "Amount: 5\r\n", ""},
      {"mixed case", "caller......: Jane Doe\r\n", "Jane Doe"},
      {"trailing blanks and tabs go", "CALLER......: Jane Doe \t \r\n", "Jane Doe"},
      {"empty first caller line is skipped",
       "Caller......:\r\nCaller......: \r\nCaller......:  \t\r\nCaller......: Bob\r\n", "Bob"},
      {"only the first counts", "Caller......: Ann\r\nCaller......: Bob\r\n", "Ann"},
      {"character 14 is skipped only when a blank", "Caller......:NoSpace Name\r\n",
       "NoSpace Name"},
      {"a blank inside the name stays", "Caller......: Ann  Lee\r\n", "Ann  Lee"},
      {"lines ending in LF alone", "Header\nCaller......: Lin Ux\nAmount: 5\n", "Lin Ux"},
      {"only blanks behind the caller", "Caller......:    \r\n", ""},
      {"empty report", "", ""},
  };
  WriteConfig(StandardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bases() = testkit::RecordingLog{};
    std::filesystem::remove_all(Path("door"));
    MakeDir("door");
    std::filesystem::remove(Path("rvquil.log"));
    WriteReport("RECEIPT.1", c.report);
    ASSERT_EQ(Post(), 0);
    Lines got = StatusLines();
    for (std::string& line : got) line.erase(2, 9);
    // Four lines reach the one that names the caller, or the start of the charge when there is
    // none. The minimum keeps resize from adding empty lines to a shorter list.
    got.resize(std::min<size_t>(got.size(), 4));
    if (c.caller.empty()) {
      // The caller is searched for before the report is claimed or a base is made, so the record
      // must be empty.
      EXPECT_TRUE(bases().calls.empty()) << bases().Joined();
      EXPECT_EQ(got, (Lines{": Reading RECEIPT.1 ...", "! No caller in RECEIPT.1",
                            "! Renaming RECEIPT.1 to RECEIPT.BAK", ": Reading LASTCHG.1 ..."}));
      EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.BAK"});
      EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")), c.report);
    } else {
      EXPECT_TRUE(bases().Has("SetRecipientName(" + c.caller + ")")) << bases().Joined();
      // The fourth line, after two of reading and one of opening the base.
      EXPECT_EQ(got[3], ": Posting Receipt to: " + c.caller);
      EXPECT_TRUE(DoorFiles().empty());
    }
  }
}

TEST_F(PostingTest, BodyIsEveryReportLineThenTheClosingLines) {
  struct Case {
    const char* name;
    std::string report;
    std::string text;
  };
  // The leading carriage return is the empty line between the report and the program's name.
  const std::string tail = "\r--- Ravenquill 1.01\r\r";
  // An empty charge is still posted, unlike a receipt without a caller. 300 characters are split
  // into 255 and 45, and Ctrl-Z drops the rest of its line as well as the lines after it. That
  // literal is in pieces because 'c' is a hex digit and would otherwise become part of the \x1a
  // escape.
  const Case cases[] = {
      {"empty report", "", "\r--- Ravenquill 1.01\r\r"},
      {"lf only", "a\nb\n\nc\n", "a\rb\r\rc\r" + tail},
      {"ctrl-z ends the report",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       "a\rb\r" + tail},
      {"a long line goes on as the next", std::string(300, 'x') + "\r\nnext\r\n",
       std::string(255, 'x') + "\r" + std::string(45, 'x') + "\rnext\r" + tail},
  };
  WriteConfig(StandardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bases() = testkit::RecordingLog{};
    // The charge is used because it needs no caller line, which leaves the body free for each
    // case.
    WriteReport("LASTCHG.1", c.report);
    ASSERT_EQ(Post(), 0);
    ASSERT_EQ(bases().saved.size(), 1u);
    EXPECT_EQ(bases().saved[0].text, "\x01PID: Ravenquill 1.01\r" + c.text);
  }
}

TEST_F(PostingTest, OneBaseForBothGetsTheReceiptFirst) {
  PostConfig config = StandardConfig();
  // Path, type and file name all have to match for the two postings to reach one base.
  config.SysopBasePath = config.UserBasePath;
  config.SysopBaseType = config.UserBaseType;
  config.SysopBaseFile = config.UserBaseFile;
  WriteConfig(config);
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  ASSERT_EQ(Post(), 0);
  ASSERT_EQ(bases().saved.size(), 2u);
  EXPECT_EQ(bases().saved[0].subject, "Receipt for 03/05/96");
  EXPECT_EQ(bases().saved[1].subject, "New Charge on 03/05/96");
  // The base is set up again for the second report and not kept open from the first.
  EXPECT_EQ(bases().Count("SetBasePath(" + UserBasePath() + ")"), 2);
}

TEST_F(PostingTest, EmptySysopNameAndMsgBasesWithAFileName) {
  PostConfig config = StandardConfig();
  // The name serves as the receipt's sender and as the charge's recipient, so both must be passed
  // on empty.
  config.SysopName = "";
  config.UserBaseType = config.SysopBaseType = kBaseTypeMsg;
  WriteConfig(config);
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  ASSERT_EQ(Post(), 0);
  // A *.MSG base is its directory; the file name still shows in the lines.
  EXPECT_TRUE(bases().Has("SetBasePath(" + Path("mail/users") + "\\)")) << bases().Joined();
  EXPECT_TRUE(bases().Has("SetBasePath(" + Path("mail/sysop") + "/)"));
  EXPECT_TRUE(bases().Has("SetSenderName()"));
  EXPECT_TRUE(bases().Has("SetRecipientName()"));
  EXPECT_EQ(StatusLines()[2].substr(11), "Opening Message Base: USERS");
}

TEST_F(PostingTest, NegativeNodeNumbersKeepTheirSign) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.-3", kReceipt);
  // The sign becomes part of the file extension, so node -3 looks for RECEIPT.-3 and LASTCHG.-3.
  ASSERT_EQ(Post("-3"), 0);
  EXPECT_EQ(StatusLines()[0].substr(11), "Reading RECEIPT.-3 ...");
  EXPECT_EQ(StatusLines()[4].substr(11), "Erasing RECEIPT.-3");
  EXPECT_EQ(StatusLines()[5].substr(11), "Reading LASTCHG.-3 ...");
  // Only the receipt was written; the search for the charge adds no message.
  EXPECT_EQ(bases().saved.size(), 1u);
}

TEST_F(PostingTest, AReadErrorInsideAReportStopsTheRunWithTheCode) {
  WriteConfig(StandardConfig());
  std::string big;
  // 1000 lines of 21 bytes make the file long enough to take many reads. The caller line comes
  // after them, so the search has to pass over the whole text before it succeeds.
  for (int i = 0; i < 1000; ++i) big += "line of the receipt\r\n";
  big += "Caller......: John Caller\r\n";
  WriteReport("RECEIPT.1", big);
  WriteReport("LASTCHG.1", kLastCharge);
  // The caller search reads the whole file; the body read fails half way.
  dos::ArmFault({dos::FileCall::kRead, "RECEIPT.1", 8, 100, false});
  EXPECT_EQ(Post(), 100);
  EXPECT_NE(failure_.find("100"), std::string::npos) << failure_;
  EXPECT_NE(failure_.find("RECEIPT.1"), std::string::npos) << failure_;
  EXPECT_TRUE(bases().saved.empty());
  EXPECT_EQ(bases().alive, 0);
  // The error comes after the report was claimed, so the claim must have been given its old name
  // back, with the text unchanged.
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.1")), big);
  // A read error ends the run, unlike a failure of the base, so the charge is left for a later
  // run.
  EXPECT_TRUE(testkit::HostFileExists(Path("door/LASTCHG.1")));
  // The stop is the log's last line, after the step it stopped in.
  const Lines lines = StatusLines();
  // Needed before the subtraction below, which would wrap around on a list of fewer than two
  // lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("Opening Message Base"), std::string::npos);
  // The log takes the failure text without the "rvquil: " in front, behind its own mark and time.
  EXPECT_EQ(lines.back(), "! 14:07:09 " + failure_.substr(std::string("rvquil: ").size()));
}

TEST_F(PostingTest, AFailedLogWriteStopsTheRunButASavedReportIsStillDeleted) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  // Header (3 writes), Reading, Reading, Opening; the 7th write is "Posting Receipt to".
  dos::ArmFault({dos::FileCall::kWrite, "RVQUIL.LOG", 7, 101, true});
  EXPECT_EQ(Post(), 101);
  EXPECT_NE(failure_.find("rvquil.log"), std::string::npos) << failure_;
  // Nothing more is tried on a log that failed.
  EXPECT_EQ(StatusLines().back(), ": 14:07:09 Opening Message Base: USERS");
  // The message was saved before the status line failed, so the receipt has to go although the run
  // stops: if it stayed, the next run would post it again.
  ASSERT_EQ(bases().saved.size(), 1u);
  EXPECT_EQ(bases().alive, 0);
  EXPECT_EQ(DoorFiles(), Lines{"LASTCHG.1"});  // the receipt is posted and gone
}

TEST_F(PostingTest, AStopBeforeTheSaveGivesTheReportItsOwnNameBack) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  // Header (3 writes), Reading, Reading; the 6th write is "Opening Message
  // Base", after the receipt was claimed.
  dos::ArmFault({dos::FileCall::kWrite, "RVQUIL.LOG", 6, 101, true});
  EXPECT_EQ(Post(), 101);
  // The "Opening" line is written before the base is made, so a stop in it leaves no call at all.
  EXPECT_TRUE(bases().calls.empty()) << bases().Joined();
  // Neither a claim nor a backup remains, and the charge has not been touched.
  EXPECT_EQ(DoorFiles(), (Lines{"LASTCHG.1", "RECEIPT.1"}));
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.1")), kReceipt);
}

// A report the run can read but not move aside could not be deleted after
// its posting either: every later run would post it again.
TEST_F(PostingTest, AReportThatCannotBeMovedAsideIsNotPosted) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  // Fails the first rename of the receipt, the one to its claim name, with code 5, which the
  // reason line below shows as "Access denied".
  dos::ArmFault({dos::FileCall::kRename, "RECEIPT.1", 1, 5, true});
  // A report that cannot be claimed is a handled case: the run goes on to the charge and answers
  // 0.
  ASSERT_EQ(Post(), 0);
  Lines got = StatusLines();
  for (std::string& line : got) line.erase(2, 9);
  EXPECT_EQ(got, Joined({{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
                          "! Cannot remove RECEIPT.1, not posted",
                          ReasonLine(Path("door/RECEIPT.1"), "Access denied")},
                         ChargePostedLines(),
                         {": Finished!"}}));
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.1")), kReceipt);
  ASSERT_EQ(bases().saved.size(), 1u);
  // The recipient shows that the one message saved is the charge and not the receipt.
  EXPECT_EQ(bases().saved[0].recipient, "Jane Sysop");
}

// The claim is made durable before the message is saved; a claim that
// cannot be is given back, and the report is not posted.
TEST_F(PostingTest, AClaimThatCannotBeMadeDurableIsNotPosted) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  // Hits the first sync of the door directory, which follows the rename of the receipt to its
  // claim. The charge's own sync later succeeds.
  dos::ArmFault({dos::FileCall::kSync, "DOOR", 1, 101, false});
  ASSERT_EQ(Post(), 0);
  // Proves that the run really made the sync; without this a fault that was never reached could go
  // unnoticed.
  EXPECT_EQ(dos::FaultsFired(), 1);
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find("Cannot remove RECEIPT.1, not posted") !=
                                  std::string::npos;
                         }),
            log.end());
  // The rename had already happened here, so finding this name means the claim was moved back.
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.1")), kReceipt);
  ASSERT_EQ(bases().saved.size(), 1u);
  EXPECT_EQ(bases().saved[0].recipient, "Jane Sysop");
}

// A saved message that cannot be made durable is a failed save: the report
// goes to its backup name, never away.
TEST_F(PostingTest, AMessageThatCannotBeMadeDurableIsAFailedSave) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  // The log is first synced with the receipt's message (a claim syncs only
  // the report directory).
  dos::ArmFault({dos::FileCall::kSync, "RVQUIL.LOG", 1, 101, false});
  // The failed save is handled like one the base itself refused, so the run still answers 0.
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(dos::FaultsFired(), 1);
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find("Error saving Message...") != std::string::npos;
                         }),
            log.end());
  // The charge is gone because only the first sync failed: its message was saved and its report
  // deleted as usual.
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.BAK"});
  EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")), kReceipt);
}

// The report path is a plain prefix of the names: "door/R" makes
// door/RRECEIPT.1, and a claim behind it is door/RRECEIPT.1.POSTING-...
TEST_F(PostingTest, AClaimBehindAReportPathEndingInANamePrefixIsSettled) {
  PostConfig config = StandardConfig();
  config.ReportPath = Path("door") + "/R";
  WriteConfig(config);
  // The claim is in lower case and follows the prefix "R" directly. It must be found in spite of
  // both, and the status lines must show it without the prefix.
  WriteReport("rreceipt.1.posting-19960305-140600", kReceipt);
  // Node 2's claim has the same form and time, but a run for node 1 must leave it alone.
  WriteReport("RRECEIPT.2.POSTING-19960305-140600", "another node's\r\n");
  ASSERT_EQ(Post(), 0);
  Lines got = StatusLines();
  for (std::string& line : got) line.erase(2, 9);
  // Named as on disk.
  EXPECT_EQ(got, Joined({{": Reading receipt.1.posting-19960305-140600 ...",
                          ": Opening Message Base: USERS", ": Posting Receipt to: John Caller",
                          ": Erasing receipt.1.posting-19960305-140600"},
                         MissingReportLines("RECEIPT.1", Path("door") + "/RRECEIPT.1"),
                         MissingReportLines("LASTCHG.1", Path("door") + "/RLASTCHG.1"),
                         {": Finished!"}}));
  ASSERT_EQ(bases().saved.size(), 1u);
  EXPECT_EQ(bases().saved[0].recipient, "John Caller");
  EXPECT_EQ(bases().saved[0].text,
            "\x01PID: Ravenquill 1.01\rThank you for your order\rCaller......: John Caller\r"
            "Amount......: $25.00\r\r--- Ravenquill 1.01\r\r");
  EXPECT_EQ(DoorFiles(), Lines{"RRECEIPT.2.POSTING-19960305-140600"});
}

TEST_F(PostingTest, ALogThatCannotBeMadeStopsBeforeAnyPosting) {
  WriteConfig(StandardConfig());
  WriteReport("RECEIPT.1", kReceipt);
  // The log is opened before anything is claimed, so code 5 from its opening ends the run with the
  // receipt still under its own name.
  dos::ArmFault({dos::FileCall::kOpen, "RVQUIL.LOG", 1, 5, true});
  EXPECT_EQ(Post(), 5);
  EXPECT_NE(failure_.find("RVQUIL.LOG"), std::string::npos) << failure_;
  EXPECT_TRUE(bases().calls.empty());
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

TEST_F(PostingTest, AShortConfigurationStopsWithoutTouchingReportsOrBases) {
  // One byte less than the 301 that a configuration record needs.
  testkit::WriteHostFile(Path("RVQUIL.DAT"), std::string(300, '\0'));
  WriteReport("RECEIPT.1", kReceipt);
  WriteReport("LASTCHG.1", kLastCharge);
  EXPECT_EQ(Post(), 100);
  EXPECT_NE(failure_.find("RVQUIL.DAT"), std::string::npos) << failure_;
  EXPECT_NE(failure_.find("shorter than 301 bytes"), std::string::npos) << failure_;
  // The log works without a readable configuration, so the reason for the stop is still written
  // there.
  EXPECT_EQ(StatusLines(), Lines{"! 14:07:09 " + failure_.substr(std::string("rvquil: ").size())});
  EXPECT_TRUE(bases().calls.empty());
  EXPECT_EQ(DoorFiles(), (Lines{"LASTCHG.1", "RECEIPT.1"}));
  // The short file is left at its length and not filled up or replaced by the run.
  EXPECT_EQ(testkit::ReadHostFile(Path("RVQUIL.DAT")).size(), 300u);
}

TEST_F(PostingTest, ALongerConfigurationUsesItsFirstRecord) {
  // The tail is as long as a second record but holds only 'x', so a run that took its settings
  // from there could not post to the right base.
  testkit::WriteHostFile(Path("RVQUIL.DAT"),
                         rvquil_test::RecordBytes(StandardConfig()) + std::string(301, 'x'));
  WriteReport("RECEIPT.1", kReceipt);
  ASSERT_EQ(Post(), 0);
  EXPECT_EQ(bases().saved.size(), 1u);
}

}  // namespace

}  // namespace app
