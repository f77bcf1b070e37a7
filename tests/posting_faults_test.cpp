// Failing file steps, one at a time, through the file layer's fault hook:
// a save whose write or read fails answers non-zero and leaves the base as
// it was, readable and consistent, for the next save to work on; a posting
// run meeting any failing write or read keeps each report as a message or
// as a file, never neither; a base lock another process holds past the
// retry limit makes "Error saving Message..." and the report is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ravenquill.h"
#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_faults.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/formats_in_temp_dir.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/temp_dir.h"

using msgbase::CloseArea;
using msgbase::OpenArea;

namespace rvquil_test {

namespace {

namespace fs = std::filesystem;
using reliability::BasePathIn;
using reliability::ComposedText;

struct Fault {
  const char* name;
  dos::FileCall call;
  uint16_t code;
};

// Codes the file layer does not retry: a full disk and an input/output
// error on reading.
const Fault kFaults[] = {
    {"write 101", dos::FileCall::kWrite, 101},
    {"read 100", dos::FileCall::kRead, 100},
};

const char kKludge[] = "\x01PID: Faults 1";

std::vector<std::string> Lines(const std::string& tag, int count, size_t width) {
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) {
    std::string line = tag + " line " + std::to_string(k) + " ";
    line +=
        std::string(width > line.size() ? width - line.size() : 0, static_cast<char>('a' + k % 26));
    lines.push_back(line);
  }
  return lines;
}

uint16_t Save(msgbase::MessageBase& base, const std::string& subject,
              const std::vector<std::string>& lines) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetPrivateFlag(true);
  base.SetSenderName("Fault Finder");
  base.SetRecipientName("Reader");
  base.SetSubjectText(subject);
  base.PutKludge(kKludge);
  for (const std::string& line : lines) base.PutLine(line);
  return base.SaveMessage();
}

class SaveFaults : public reliability::FormatsInTempDir<char> {
 protected:
  // Subjects and lines of the messages every copy of the base starts with.
  static std::vector<std::string> OldSubjects() { return {"Old 1", "Old 2", "Old 3"}; }

  void MakeTemplate(char letter) {
    msgbase::BaseHandle base;
    ASSERT_TRUE(OpenArea(base, std::string(1, letter) + BasePathIn(letter, dir_ / "template")));
    for (const std::string& subject : OldSubjects()) {
      ASSERT_EQ(Save(*base, subject, Lines(subject, 3, 40)), 0);
    }
    ASSERT_TRUE(CloseArea(base));
  }

  // The base in dir holds the old messages and, when saved, the new one,
  // each with its exact text; and it is consistent on disk.
  void ExpectBase(char letter, const std::string& dir, const std::vector<std::string>& extra,
                  const std::vector<std::string>& extra_lines) {
    reliability::BaseReading reading = reliability::ReadWholeBase(letter, BasePathIn(letter, dir));
    ASSERT_TRUE(reading.ok()) << reading.open_status << "\n"
                              << reliability::JoinLines(reading.errors);
    std::vector<std::string> subjects = OldSubjects();
    subjects.insert(subjects.end(), extra.begin(), extra.end());
    ASSERT_EQ(reading.messages.size(), subjects.size());
    for (size_t i = 0; i < subjects.size(); ++i) {
      EXPECT_EQ(reading.messages[i].subject, subjects[i]);
      std::vector<std::string> lines = i < 3 ? Lines(subjects[i], 3, 40) : extra_lines;
      EXPECT_EQ(reading.messages[i].text, ComposedText(kKludge, lines)) << subjects[i];
    }
    std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, BasePathIn(letter, dir));
    EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  }
};

// Each write (and each read) of one save fails in turn, for a short text and
// for one longer than any buffer a format keeps in memory.
TEST_P(SaveFaults, EachFailingWriteOrReadOfASaveIsReported) {
  const char letter = GetParam();
  MakeTemplate(letter);
  for (const Fault& fault : kFaults) {
    for (size_t width : {40u, 100u}) {
      const std::vector<std::string> lines = Lines("New", width == 40 ? 3 : 120, width);
      bool reached_the_end = false;
      for (int nth = 1; nth <= 400 && !reached_the_end; ++nth) {
        SCOPED_TRACE(std::string(fault.name) + ", text of " + std::to_string(lines.size()) +
                     " lines, call " + std::to_string(nth) + " fails");
        const std::string copy = dir_ / ("copy-" + std::to_string(nth));
        fs::remove_all(copy);
        fs::copy(dir_ / "template", copy, fs::copy_options::recursive);
        const std::string area = std::string(1, letter) + BasePathIn(letter, copy);
        msgbase::BaseHandle base;
        ASSERT_TRUE(OpenArea(base, area));
        dos::ArmFault({fault.call, "*", nth, fault.code, false});
        uint16_t status = Save(*base, "New", lines);
        const bool fired = dos::FaultsFired() > 0;
        dos::ClearFaults();
        CloseArea(base);
        if (!fired) {
          // Past the last call of the save: it must have worked.
          EXPECT_EQ(status, 0);
          ExpectBase(letter, copy, {"New"}, lines);
          reached_the_end = true;
        } else {
          EXPECT_NE(status, 0) << "the failure was reported as success";
          ExpectBase(letter, copy,
                     status == 0 ? std::vector<std::string>{"New"} : std::vector<std::string>{},
                     lines);
          // The next save works on what the failed one left.
          ASSERT_TRUE(OpenArea(base, area));
          EXPECT_EQ(Save(*base, "Next", lines), 0);
          CloseArea(base);
          ExpectBase(letter, copy,
                     status == 0 ? std::vector<std::string>{"New", "Next"}
                                 : std::vector<std::string>{"Next"},
                     lines);
        }
        fs::remove_all(copy);
        if (HasFatalFailure()) return;
      }
      EXPECT_TRUE(reached_the_end) << fault.name << ": the save never got through";
    }
  }
  // Nothing left in the current directory but the bases.
  for (const std::string& name : testkit::ListHostDir(dir_.path())) {
    EXPECT_EQ(name, "template") << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFaults, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

// Posting runs in-process on the real formats, with instant pauses.
class PostingFaults : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    dos::SetDelayForTests([this](uint32_t ms) { delayed_ms_ += ms; });
    previous_dir_ = fs::current_path();
  }
  void TearDown() override {
    dos::ClearFaults();
    dos::SetDelayForTests({});
    fs::current_path(previous_dir_);
  }

  int Post(const std::string& program_dir, std::string& failure) {
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    fs::current_path(program_dir);
    return app::RunRavenquill({"-N1"}, program_dir, screen, keys, &failure);
  }

  uint64_t delayed_ms_ = 0;
  fs::path previous_dir_;
};

using rvquil_test::kLastCharge;
using rvquil_test::kReceipt;

// Every write and every read of a whole posting run fails in turn, on any
// file: the configuration, the log, the reports, the bases.
TEST_P(PostingFaults, EveryFailingWriteOrReadKeepsEachReport) {
  const char letter = GetParam();
  testkit::TempDir dir;
  {
    reliability::Installation install(dir / "template", letter, letter, true, false);
    install.WriteReport("RECEIPT.1", kReceipt);
    install.WriteReport("LASTCHG.1", kLastCharge);
  }
  for (const Fault& fault : kFaults) {
    bool reached_the_end = false;
    for (int nth = 1; nth <= 400 && !reached_the_end; ++nth) {
      SCOPED_TRACE(std::string(fault.name) + ", call " + std::to_string(nth) + " fails");
      const std::string copy = dir / "copy";
      fs::remove_all(copy);
      fs::copy(dir / "template", copy, fs::copy_options::recursive);
      // The installation's paths name the template: point them at the copy.
      reliability::Installation install(copy, letter, letter, false, false);
      std::string failure;
      dos::ArmFault({fault.call, "*", nth, fault.code, false});
      int status = Post(copy, failure);
      const bool fired = dos::FaultsFired() > 0;
      dos::ClearFaults();
      fs::current_path(previous_dir_);
      if (status != 0) {
        EXPECT_FALSE(failure.empty()) << "stopped with " << status << " and no word";
      }
      reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
      reliability::BaseReading sysop = reliability::ReadWholeBase(letter, install.SysopBasePath());
      ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
      ASSERT_TRUE(sysop.ok()) << reliability::JoinLines(sysop.errors);
      int messages = 0;
      for (auto [name, bytes, base] : {std::tuple{"RECEIPT.1", kReceipt, &users},
                                       std::tuple{"LASTCHG.1", kLastCharge, &sysop}}) {
        reliability::ReportFate fate = reliability::FateOf(install.door(), name, bytes, *base);
        EXPECT_TRUE(fate.kept()) << name << " is lost: no message, no report";
        EXPECT_LE(fate.messages, 1) << name;
        if (fate.messages == 1) {
          EXPECT_FALSE(fate.under_own_name || fate.under_backup > 0) << name << " posted and kept";
        } else {
          EXPECT_TRUE(fate.under_own_name != (fate.under_backup == 1))
              << name << ": own name " << fate.under_own_name << ", backups " << fate.under_backup;
        }
        messages += fate.messages;
        EXPECT_EQ(base->messages.size(), static_cast<size_t>(fate.messages))
            << "a message that belongs to no report";
      }
      for (const std::string& path : {install.UserBasePath(), install.SysopBasePath()}) {
        std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path);
        EXPECT_TRUE(disk.empty()) << path << "\n" << reliability::JoinLines(disk);
      }
      if (!fired) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(messages, 2) << "a run without failures posts both reports";
        reached_the_end = true;
      }
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(reached_the_end) << fault.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingFaults, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

// Another node holds the base lock for longer than the retries last.
class LockedBase : public PostingFaults {};

TEST_P(LockedBase, SaveGivesUpAndTheReportIsKept) {
  const char letter = GetParam();
  testkit::TempDir dir;
  reliability::Installation install(dir.path(), letter, letter, true, false);
  install.WriteReport("RECEIPT.1", kReceipt);
  install.WriteReport("LASTCHG.1", kLastCharge);
  const std::string main_file =
      testkit::FindHostFile(dir / "mail/users", letter == 'J' ? "USERS.JHR" : "USERS.SQD");
  ASSERT_FALSE(main_file.empty());
  testkit::ChildProcess holder([&](testkit::ChildProcess& me) {
    dos::Handle handle = dos::kNoHandle;
    if (dos::OpenFile(main_file, 0x42, handle) != 0) return 1;
    if (dos::LockRegion(handle, 0, 1) != 0) return 2;
    me.SendToParent('l');
    me.ReadFromParent();  // until the test is done
    return 0;
  });
  ASSERT_EQ(holder.ReadFromChild(), 'l');
  std::string failure;
  EXPECT_EQ(Post(dir.path(), failure), 0) << failure;
  fs::current_path(previous_dir_);
  holder.SendToChild('q');
  EXPECT_EQ(holder.Wait(), 0);

  std::string log = testkit::ReadHostFile(testkit::FindHostFile(dir.path(), "RVQUIL.LOG"));
  EXPECT_NE(log.find("Error saving Message..."), std::string::npos) << log;
  EXPECT_GE(delayed_ms_, 150u * 100u) << "the lock was not waited for";
  reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
  reliability::BaseReading sysop = reliability::ReadWholeBase(letter, install.SysopBasePath());
  ASSERT_TRUE(users.ok());
  EXPECT_TRUE(users.messages.empty());
  reliability::ReportFate receipt =
      reliability::FateOf(install.door(), "RECEIPT.1", kReceipt, users);
  EXPECT_EQ(receipt.under_backup, 1);
  EXPECT_FALSE(receipt.under_own_name);
  EXPECT_TRUE(testkit::HostFileExists(testkit::FindHostFile(install.door(), "RECEIPT.BAK")));
  // The sysop base is not locked: the summary goes through.
  EXPECT_EQ(reliability::FateOf(install.door(), "LASTCHG.1", kLastCharge, sysop).messages, 1);
  for (const std::string& path : {install.UserBasePath(), install.SysopBasePath()}) {
    std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path);
    EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LockedBase, ::testing::Values('J', 'S'),
                         reliability::FormatParamName());

// The release of the base lock fails after the save wrote everything (on a
// shared file system, a sync the server refused): the save counts as
// failed, so the message is in the base and the report is kept under its
// backup name as well. Twice rather than never: the sysop looks before
// posting the backup.
class FailedLockRelease : public PostingFaults {};

TEST_P(FailedLockRelease, TheMessageStaysAndTheReportIsKept) {
  const char letter = GetParam();
  testkit::TempDir dir;
  reliability::Installation install(dir.path(), letter, letter, true, false);
  install.WriteReport("RECEIPT.1", kReceipt);
  install.WriteReport("LASTCHG.1", kLastCharge);
  // The user base's lock, then its release.
  dos::ArmFault({dos::FileCall::kLock, letter == 'J' ? "users.jhr" : "users.sqd", 2, 101, false});
  std::string failure;
  EXPECT_EQ(Post(dir.path(), failure), 0) << failure;
  EXPECT_EQ(dos::FaultsFired(), 1);
  dos::ClearFaults();
  fs::current_path(previous_dir_);

  std::string log = testkit::ReadHostFile(testkit::FindHostFile(dir.path(), "RVQUIL.LOG"));
  EXPECT_NE(log.find("Error saving Message..."), std::string::npos) << log;
  reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
  reliability::BaseReading sysop = reliability::ReadWholeBase(letter, install.SysopBasePath());
  ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
  reliability::ReportFate receipt =
      reliability::FateOf(install.door(), "RECEIPT.1", kReceipt, users);
  EXPECT_EQ(receipt.messages, 1);
  EXPECT_EQ(receipt.under_backup, 1);
  EXPECT_EQ(receipt.files(), 1);
  reliability::ReportFate summary =
      reliability::FateOf(install.door(), "LASTCHG.1", kLastCharge, sysop);
  EXPECT_EQ(summary.messages, 1);
  EXPECT_EQ(summary.files(), 0);
  for (const std::string& path : {install.UserBasePath(), install.SysopBasePath()}) {
    std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path);
    EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FailedLockRelease, ::testing::Values('J', 'S'),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
