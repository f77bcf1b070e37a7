// The real rvquil meeting a refused base directory, a refused message file
// and a full disk. The tests run as root, which no permission stops, so the
// refusals are met by running the program as the unprivileged nobody
// account; the full disk is a file-size limit (RLIMIT_FSIZE, SIGXFSZ
// ignored) that the base's write crosses while the log stays below it. In
// every case the receipt is kept under its backup name, nothing half-written
// shows in the base, the summary still reaches the sysop base, and the log
// says why: the user base's path and the system's reason follow the error
// line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/crlf_lines.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;
using rvquil_test::kLastCharge;

constexpr int kNobody = 65534;

// The sample receipt and this many item lines of about 100 bytes after it.
std::string Receipt(int lines) {
  std::string text = rvquil_test::kReceipt;
  for (int i = 0; i < lines; ++i) {
    text += "Item " + std::to_string(i) + ": " + std::string(90, static_cast<char>('a' + i % 26)) +
            "\r\n";
  }
  return text;
}

class PostingOnDisk : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }

  // One posting run for node 1; its output, checked for sanitizer reports.
  void Post(const Installation& install, int user_id, uint64_t size_limit) {
    reliability::Launch l = install.PostLaunch(1);
    l.user_id = user_id;
    l.file_size_limit = size_limit;
    int status = reliability::WaitProgram(reliability::StartProgram(l));
    std::string out = testkit::ReadHostFile(l.output_file);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    log_ = testkit::ReadHostFile(testkit::FindHostFile(install.dir(), "RVQUIL.LOG"));
  }

  // The receipt failed and is kept; the user base holds just what it held
  // (old_messages of them), consistent; the summary was posted.
  void ExpectReceiptKept(const Installation& install, const std::string& receipt,
                         size_t old_messages, bool user_base_exists) {
    EXPECT_NE(log_.find("! "), std::string::npos) << "no error line:\n" << log_;
    reliability::BaseReading users =
        reliability::ReadWholeBase(install.user_letter(), install.UserBasePath());
    if (user_base_exists) {
      ASSERT_TRUE(users.ok()) << users.open_status << "\n" << reliability::JoinLines(users.errors);
      EXPECT_EQ(users.messages.size(), old_messages);
      std::vector<std::string> disk =
          reliability::CheckBaseOnDisk(install.user_letter(), install.UserBasePath());
      EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
    }
    reliability::ReportFate fate = reliability::FateOf(install.door(), "RECEIPT.1", receipt, users);
    EXPECT_EQ(fate.messages, 0);
    EXPECT_FALSE(fate.under_own_name);
    EXPECT_EQ(fate.under_backup, 1) << log_;
    EXPECT_FALSE(testkit::FindHostFile(install.door(), "RECEIPT.BAK").empty()) << log_;
    reliability::BaseReading sysop =
        reliability::ReadWholeBase(install.sysop_letter(), install.SysopBasePath());
    ASSERT_TRUE(sysop.ok()) << reliability::JoinLines(sysop.errors);
    EXPECT_EQ(reliability::FateOf(install.door(), "LASTCHG.1", kLastCharge, sysop).messages, 1)
        << log_;
    std::vector<std::string> disk =
        reliability::CheckBaseOnDisk(install.sysop_letter(), install.SysopBasePath());
    EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  }

  // The error line of the receipt is followed by the user base's path and
  // the reason (the path of a *.MSG base is its directory).
  void ExpectReason(const std::string& error_line, const std::string& reason) const {
    static const std::regex reason_line(R"(! \d\d:\d\d:\d\d (.*): (.*))");
    const std::vector<std::string> lines = testkit::CrLfLines(log_);
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.size() > 11 && line.substr(11) == error_line;
    });
    ASSERT_NE(at, lines.end()) << "no \"" << error_line << "\" in\n" << log_;
    ASSERT_NE(at + 1, lines.end()) << log_;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(at[1], m, reason_line)) << at[1];
    EXPECT_TRUE(m[1].str().find("/mail/users") != std::string::npos) << at[1];
    EXPECT_EQ(m[2].str(), reason) << at[1];
  }

  // Saves one message through the library, as an earlier posting would.
  static void SaveOld(char letter, const std::string& path) {
    msgbase::BaseHandle base;
    ASSERT_TRUE(msgbase::OpenArea(base, std::string(1, letter) + path));
    base->BeginNewMessage();
    base->SetSenderName("Earlier");
    base->SetRecipientName("Someone");
    base->SetSubjectText("Old");
    base->PutLine("An earlier message");
    ASSERT_EQ(base->SaveMessage(), 0);
    ASSERT_TRUE(msgbase::CloseArea(base));
  }

  std::string log_;
};

TEST_P(PostingOnDisk, RefusedBaseDirectoryKeepsTheReceipt) {
  const char letter = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, false);
  const std::string receipt = Receipt(2);
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", kLastCharge);
  reliability::OpenUpTree(dir.path());
  ASSERT_TRUE(reliability::SetMode(dir / "mail/users", 0555));
  Post(install, kNobody, 0);
  // A *.MSG base is its directory, which is there; the others were never made.
  ExpectReceiptKept(install, receipt, 0, letter == 'F');
  ExpectReason(letter == 'F' ? "Error saving Message..." : "Error opening Message Base!",
               "Permission denied");
  EXPECT_TRUE(testkit::ListHostDir(dir / "mail/users").empty());
}

TEST_P(PostingOnDisk, RefusedMessageFileKeepsTheReceipt) {
  const char letter = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  SaveOld(letter, install.UserBasePath());
  const std::string receipt = Receipt(2);
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", kLastCharge);
  reliability::OpenUpTree(dir.path());
  // The file every save writes: the JAM text file, the Squish data file;
  // a *.MSG base writes new files into its directory.
  if (letter == 'F') {
    ASSERT_TRUE(reliability::SetMode(dir / "mail/users", 0555));
  } else {
    std::string file =
        testkit::FindHostFile(dir / "mail/users", letter == 'J' ? "USERS.JDT" : "USERS.SQD");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(reliability::SetMode(file, 0444));
  }
  Post(install, kNobody, 0);
  ExpectReceiptKept(install, receipt, 1, true);
  // A Squish base whose data file may only be read opens for reading (the
  // reading commands need no more); the save is refused at its lock.
  if (letter == 'S') {
    ExpectReason("Error saving Message...", "Access denied");
  } else {
    ExpectReason(letter == 'F' ? "Error saving Message..." : "Error opening Message Base!",
                 "Permission denied");
  }
}

TEST_P(PostingOnDisk, FullDiskKeepsTheReceipt) {
  const char letter = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  SaveOld(letter, install.UserBasePath());
  // 30 KB of receipt (a Squish message holds it) against a limit of 16 KB:
  // the summary and the log fit.
  const std::string receipt = Receipt(300);
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", kLastCharge);
  Post(install, -1, 16 * 1024);
  ExpectReceiptKept(install, receipt, 1, true);
  // The limit answers EFBIG where a full disk answers ENOSPC.
  ExpectReason("Error saving Message...", "File too large");
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingOnDisk, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
