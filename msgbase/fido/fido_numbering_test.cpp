// Numbering of saved *.MSG messages: one more than the highest number, one
// rescan on a collision, and a final rename that never replaces another
// writer's message.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/fido/buffered_file.h"
#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"
#include "tests/testkit/run_program.h"

namespace {

using fido_test::FidoTest;

// Another node: a separate process that stores a message file of its own.
void OtherProcessWrites(const std::string& path, const std::string& content) {
  testkit::ProgramRun run;
  run.program = "/bin/sh";
  run.args = {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", content, path};
  ASSERT_EQ(testkit::RunProgram(run).exit_status, 0);
  ASSERT_EQ(testkit::ReadHostFile(path), content);
}

// The message file whose CloseBuffered runs a hook first: SaveMessage closes
// the compose file after choosing the number (and after any rescan) and
// right before the rename, which is where another writer can still step in.
class SteppingFile : public BufferedFile {
 public:
  SteppingFile() : BufferedFile(FidoMessageBase::kWindowSize) {}
  bool CloseBuffered() override {
    if (before_close) {
      auto hook = std::move(before_close);
      before_close = nullptr;
      hook();
    }
    return BufferedFile::CloseBuffered();
  }
  std::function<void()> before_close;
};

class FidoNumberingTest : public FidoTest {
 protected:
  void PutMessages(int first, int last) {
    for (int n = first; n <= last; ++n)
      Put(std::to_string(n) + ".MSG", fido_test::MessageWithText("m" + std::to_string(n)));
  }
  static uint16_t Compose(FidoMessageBase& base, const std::string& line) {
    base.BeginNewMessage();
    base.SetSenderName("Sysop");
    base.PutLine(line);
    return base.SaveMessage();
  }
  std::vector<std::string> MsgFiles() const {
    std::vector<std::string> names = testkit::ListHostDir(dir_.path());
    std::erase_if(names, [](const std::string& n) { return n.find('.') == std::string::npos; });
    return names;
  }
  std::vector<std::string> ComposeFiles() const {
    std::vector<std::string> names = testkit::ListHostDir(dir_.path());
    std::erase_if(names, [](const std::string& n) { return n.find('.') != std::string::npos; });
    return names;
  }
};

TEST_F(FidoNumberingTest, TheFirstMessageOfAnEmptyBaseIsOne) {
  auto base = OpenedBase();
  ASSERT_EQ(Compose(*base, "first"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 1);
  EXPECT_EQ(base->GetHighestNumber(), 1);
  EXPECT_EQ(MsgFiles(), std::vector<std::string>{"1.msg"});
  ASSERT_EQ(Compose(*base, "second"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 2);
}

TEST_F(FidoNumberingTest, GapsAreNotReused) {
  PutMessages(1, 5);
  std::remove(HostFile("3.MSG").c_str());
  auto base = OpenedBase();
  ASSERT_EQ(Compose(*base, "next"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 6);
  EXPECT_FALSE(testkit::HostFileExists(HostFile("3.msg")));
}

TEST_F(FidoNumberingTest, ANumberTakenAfterOpeningIsFoundByOneRescan) {
  PutMessages(1, 5);
  auto base = OpenedBase();
  base->BeginNewMessage();
  base->PutLine("ours");
  OtherProcessWrites(HostFile("6.MSG"), "another node's message");
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(base->GetMsgNumber(), 7);
  EXPECT_EQ(Get("6.MSG"), "another node's message");
  EXPECT_EQ(Get("7.msg").substr(190), "ours\r" + std::string(1, '\0'));
  EXPECT_EQ(base->GetHighestNumber(), 7);
  EXPECT_EQ(base->CountMessages(), 7);  // the rescan saw 6 as well
}

// A file appearing between the last look at the directory and the rename:
// the rename refuses, the other message survives, the save answers 5, and
// the compose file goes with the next discard.
TEST_F(FidoNumberingTest, AFileCreatedJustBeforeTheRenameSurvivesAndTheSaveAnswers5) {
  struct Case {
    const char* name;
    bool taken_after_open;  // 6.MSG appears after OpenBase: one rescan first
    const char* stepped_in;
  } cases[] = {
      {"without a rescan", false, "6.MSG"},
      {"after the rescan", true, "7.MSG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir fresh;
    auto* stepping = new SteppingFile;
    auto base = FidoMessageBase::Make(std::unique_ptr<BufferedFile>(stepping));
    ASSERT_TRUE(base);
    base->SetBasePath(fresh.path() + "/");
    for (int n = 1; n <= 5; ++n)
      testkit::WriteHostFile(fresh / (std::to_string(n) + ".MSG"), "old");
    ASSERT_EQ(base->OpenBase(), 0);
    base->BeginNewMessage();
    base->PutLine("ours");
    if (c.taken_after_open) OtherProcessWrites(fresh / "6.MSG", "node 2");
    stepping->before_close = [&] { OtherProcessWrites(fresh / c.stepped_in, "node 3"); };
    EXPECT_EQ(base->SaveMessage(), 5);
    EXPECT_EQ(testkit::ReadHostFile(fresh / c.stepped_in), "node 3");
    if (c.taken_after_open) {
      EXPECT_EQ(testkit::ReadHostFile(fresh / "6.MSG"), "node 2");
    }
    base.reset();
    std::vector<std::string> left = testkit::ListHostDir(fresh.path());
    std::vector<std::string> want = {"1.MSG", "2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG"};
    if (c.taken_after_open) want.push_back("7.MSG");
    EXPECT_EQ(left, want);  // no compose file, nothing of ours under a number
  }
}

TEST_F(FidoNumberingTest, NumbersPastTheScannedRangeFailOnceTaken) {
  Put("31999.MSG", fido_test::MessageWithText("last"));
  {
    auto base = OpenedBase();
    ASSERT_EQ(Compose(*base, "beyond"), 0);
    EXPECT_EQ(base->GetMsgNumber(), 32000);
  }
  // A later object does not see 32000 in its scan: it picks 32000, finds it
  // taken, rescans, picks 32000 again and the rename refuses.
  auto base = OpenedBase();
  EXPECT_EQ(base->GetHighestNumber(), 31999);
  EXPECT_EQ(Compose(*base, "again"), 5);
  EXPECT_EQ(Get("32000.msg").substr(190, 7), "beyond\r");
  base.reset();
  EXPECT_TRUE(ComposeFiles().empty());
}

TEST_F(FidoNumberingTest, ANumberBeyondTheSetFailsTheSaveCleanly) {
  Put("31999.MSG", fido_test::MessageWithText("last"));
  auto base = OpenedBase();
  for (int32_t n = 32000; n <= 32007; ++n) {
    ASSERT_EQ(Compose(*base, "m"), 0);
    ASSERT_EQ(base->GetMsgNumber(), n);
  }
  EXPECT_EQ(Compose(*base, "one too many"), kFidoNoNumberLeft);
  EXPECT_EQ(base->GetHighestNumber(), 32007);
  EXPECT_EQ(base->GetMsgNumber(), 32007);
  base.reset();
  EXPECT_FALSE(testkit::HostFileExists(HostFile("32008.msg")));
  EXPECT_TRUE(ComposeFiles().empty());
}

TEST_F(FidoNumberingTest, TheRenameNeverReplacesWhateverTheSpelling) {
  PutMessages(1, 2);
  auto* stepping = new SteppingFile;
  auto base = FidoMessageBase::Make(std::unique_ptr<BufferedFile>(stepping));
  base->SetBasePath(BasePath());
  ASSERT_EQ(base->OpenBase(), 0);
  base->BeginNewMessage();
  base->PutLine("ours");
  stepping->before_close = [&] { OtherProcessWrites(HostFile("3.msg"), "lower-case twin"); };
  EXPECT_EQ(base->SaveMessage(), 5);
  EXPECT_EQ(Get("3.msg"), "lower-case twin");
  EXPECT_FALSE(testkit::HostFileExists(HostFile("3.MSG")));
}

}  // namespace
