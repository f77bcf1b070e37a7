// The real rvquil posting receipts a door or a sysop really leaves, into a
// Squish user base: each is posted whole, to the name a mail scan looks
// for, or it is not posted at all and stays whole, under its backup name
// or its own, with a '!' line that says why. Never waited on, never cut.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/rvquil_program.h"

using app::kBaseTypeSquish;

namespace rvquil_test {
namespace {

constexpr char kCaller[] = "Caller......: John Caller";

std::string CrLf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The caller line and lines of 99 characters, the last one shorter, so that
// the message text as composed is size bytes long.
Lines ReceiptComposedTo(size_t size) {
  Lines lines = {kCaller};
  const std::string filler(99, 'x');
  while (reliability::PostedText(lines).size() + filler.size() + 1 <= size) lines.push_back(filler);
  lines.push_back(std::string(size - reliability::PostedText(lines).size() - 1, 'y'));
  return lines;
}

struct ReportCase {
  const char* name;
  // Makes door/RECEIPT.1 in the door directory given (a host path).
  std::function<void(const std::string& door)> arrange;
  // The receipt's lines; '@' stands for the door directory.
  Lines log;
  // The message the user base then holds: recipient and lines; none when
  // the recipient is empty.
  std::string recipient;
  Lines message;
  Lines door_files;  // afterwards
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

void Write(const std::string& door, const std::string& bytes) {
  testkit::WriteHostFile(door + "/RECEIPT.1", bytes);
}

Lines NotPosted(const Lines& why) {
  return Joined(
      {{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...", ": Opening Message Base: USERS"},
       why,
       {"! Renaming RECEIPT.1 to RECEIPT.BAK"}});
}

Lines Refused(const std::string& what) {
  return {": Reading RECEIPT.1 ...", "! Error opening RECEIPT.1",
          "! @/RECEIPT.1: " + what + ", not a plain file"};
}

const Lines kLongLine = {kCaller, std::string(300, 'z'), "after"};
const Lines kLongest = ReceiptComposedTo(33999);
const Lines kTooLong = ReceiptComposedTo(34000);
Lines Big40K() {
  Lines lines = {kCaller};
  for (int i = 0; i < 400; ++i) lines.push_back("Item " + std::to_string(i) + std::string(94, '.'));
  return lines;
}

const ReportCase kCases[] = {
    {"Receipt40KB",
     [](const std::string& d) { Write(d, CrLf(Big40K())); },
     NotPosted({"! RECEIPT.1 is too long for a Squish message"}),
     "",
     {},
     {"RECEIPT.BAK"}},
    {"ComposedTo33999Bytes",
     [](const std::string& d) { Write(d, CrLf(kLongest)); },
     ReceiptPostedLines(),
     "John Caller",
     kLongest,
     {}},
    {"ComposedTo34000Bytes",
     [](const std::string& d) { Write(d, CrLf(kTooLong)); },
     NotPosted({"! RECEIPT.1 is too long for a Squish message"}),
     "",
     {},
     {"RECEIPT.BAK"}},
    {"LineOf300Characters",
     [](const std::string& d) { Write(d, CrLf(kLongLine)); },
     ReceiptPostedLines(),
     "John Caller",
     {kCaller, std::string(255, 'z'), std::string(45, 'z'), "after"},
     {}},
    {"CallerWithTrailingBlanks",
     [](const std::string& d) { Write(d, "Caller......: Pad Trailing   \r\n"); },
     ReceiptPostedLines("1", "Pad Trailing"),
     "Pad Trailing",
     {"Caller......: Pad Trailing   "},
     {}},
    {"CallerWithTrailingTab",
     [](const std::string& d) { Write(d, "Caller......: Tab Trailing\t\r\n"); },
     ReceiptPostedLines("1", "Tab Trailing"),
     "Tab Trailing",
     {"Caller......: Tab Trailing\t"},
     {}},
    {"CallerWithoutTheBlank",
     [](const std::string& d) { Write(d, "Caller......:NoSpace Name\r\n"); },
     ReceiptPostedLines("1", "NoSpace Name"),
     "NoSpace Name",
     {"Caller......:NoSpace Name"},
     {}},
    {"NoCallerLine",
     [](const std::string& d) { Write(d, "Amount......: $25.00\r\n"); },
     {": Reading RECEIPT.1 ...", "! No caller in RECEIPT.1", "! Renaming RECEIPT.1 to RECEIPT.BAK"},
     "",
     {},
     {"RECEIPT.BAK"}},
    {"Fifo",
     [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/RECEIPT.1").c_str(), 0600), 0); },
     Refused("a FIFO"),
     "",
     {},
     {"RECEIPT.1"}},
    {"Directory",
     [](const std::string& d) { std::filesystem::create_directory(d + "/RECEIPT.1"); },
     Refused("a directory"),
     "",
     {},
     {"RECEIPT.1"}},
    {"SymlinkToAPlainFile",
     [](const std::string& d) {
       testkit::WriteHostFile(d + "/../receipt.txt", kReceipt);
       std::filesystem::create_symlink("../receipt.txt", d + "/RECEIPT.1");
     },
     ReceiptPostedLines(),
     "John Caller",
     kReceiptLines,
     {}},
};

class ReportWhole : public ProgramDir, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportWhole, IsPostedWholeOrKeptWhole) {
  const ReportCase& c = GetParam();
  WriteConfig(SampleConfig(Path(""), kBaseTypeSquish, kBaseTypeSquish));
  c.arrange(Path("door"));
  if (HasFatalFailure()) return;
  const std::string before = std::filesystem::is_regular_file(Path("door/RECEIPT.1"))
                                 ? testkit::ReadHostFile(Path("door/RECEIPT.1"))
                                 : std::string();
  testkit::ProgramResult r = Run({"-N1"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  Lines expected =
      Joined({c.log, MissingReportLines("LASTCHG.1", Path("door/LASTCHG.1")), {": Finished!"}});
  for (std::string& line : expected) {
    if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, Path("door"));
  }
  EXPECT_EQ(RunLines(LogLines()), expected);
  EXPECT_EQ(DoorFiles(), c.door_files);
  if (c.door_files == Lines{"RECEIPT.BAK"}) {
    EXPECT_EQ(testkit::ReadHostFile(Path("door/RECEIPT.BAK")), before) << "not kept whole";
  }
  msgbase::RegisterAllFormats();
  reliability::BaseReading users = reliability::ReadWholeBase('S', Path("mail/users/USERS"));
  if (c.recipient.empty()) {
    EXPECT_TRUE(users.messages.empty());
  } else {
    ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
    ASSERT_EQ(users.messages.size(), 1u);
    EXPECT_EQ(users.messages[0].recipient, c.recipient);
    EXPECT_EQ(users.messages[0].text, reliability::PostedText(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(Receipts, ReportWhole, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The link is followed to read the report; the file it leads to is the
// door's, and stays.
using SymlinkedReport = ProgramDir;

TEST_F(SymlinkedReport, LeavesItsTargetAlone) {
  WriteConfig(MsgConfig());
  testkit::WriteHostFile(Path("receipt.txt"), kReceipt);
  std::filesystem::create_symlink("../receipt.txt", Path("door/RECEIPT.1"));
  ASSERT_EQ(Run({"-N1"}).exit_status, 0);
  EXPECT_EQ(testkit::ReadHostFile(Path("receipt.txt")), kReceipt);
  EXPECT_TRUE(DoorFiles().empty());
}

// Each '!' line the system caused is followed by the path and the system's
// reason, as the sysop reads them: a directory where the base's data file
// should be, a file where its directory should be, a base directory that is
// missing.
struct ReasonCase {
  const char* name;
  std::function<void(const std::string& users)> arrange;  // the user base's directory
  Lines lines;  // after "Opening Message Base: USERS"; '@' stands for that directory
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

const ReasonCase kReasonCases[] = {
    {"DirectoryInTheWayOfTheDataFile",
     [](const std::string& users) { std::filesystem::create_directories(users + "/users.sqd"); },
     {"! Error opening Message Base!", "! @/USERS: Is a directory"}},
    {"FileInTheWayOfTheDirectory",
     [](const std::string& users) {
       std::filesystem::remove_all(users);
       testkit::WriteHostFile(users, "");
     },
     {"! Msg Base USERS: Path does not exist!", "! @/: Not a directory",
      "! Error opening Message Base!"}},
    {"MissingDirectory",
     [](const std::string& users) { std::filesystem::remove_all(users); },
     {"! Msg Base USERS: Path does not exist!", "! @/: No such file or directory",
      "! Error opening Message Base!"}},
};

class SystemReason : public ProgramDir, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(SystemReason, FollowsTheErrorLine) {
  const ReasonCase& c = GetParam();
  WriteConfig(SampleConfig(Path(""), kBaseTypeSquish, kBaseTypeSquish));
  WriteSampleReports(1);
  c.arrange(Path("mail/users"));
  ASSERT_EQ(Run({"-N1"}).exit_status, 0);
  Lines lines = c.lines;
  for (std::string& line : lines) {
    if (size_t at = line.find('@'); at != std::string::npos) {
      line.replace(at, 1, Path("mail/users"));
    }
  }
  EXPECT_EQ(RunLines(LogLines()), Joined({{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
                                           ": Opening Message Base: USERS"},
                                          lines,
                                          {"! Renaming RECEIPT.1 to RECEIPT.BAK"},
                                          ChargePostedLines(),
                                          {": Finished!"}}));
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.BAK"});
}

INSTANTIATE_TEST_SUITE_P(Bases, SystemReason, ::testing::ValuesIn(kReasonCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace rvquil_test
