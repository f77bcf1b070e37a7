// Numbering of saved *.MSG messages: one more than the highest number, one
// rescan on a collision, and a final rename that never replaces another
// writer's message but goes on to the next number.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/fido/buffered_file.h"
#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/run_program.h"

namespace msgbase {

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

// The message file whose window write-out runs a hook first: SaveMessage
// writes out a short message after choosing the number (and after any
// rescan) and right before the link or rename, which is where another
// writer can still step in.
class SteppingFile : public BufferedFile {
 public:
  SteppingFile() : BufferedFile(FidoMessageBase::kWindowSize) {}
  bool FlushWindow() override {
    if (before_write_out) {
      auto hook = std::move(before_write_out);
      before_write_out = nullptr;
      hook();
    }
    return BufferedFile::FlushWindow();
  }
  std::function<void()> before_write_out;
};

class FidoNumberingTest : public fido_test::FidoWaysTest {
 protected:
  void PutMessages(int first, int last) {
    for (int n = first; n <= last; ++n) {
      const std::string number = std::to_string(n);
      Put(number + ".MSG", fido_test::MessageWithText("m" + number));
    }
  }
  static uint16_t Compose(FidoMessageBase& base, const std::string& line) {
    base.BeginNewMessage();
    base.SetSenderName("Sysop");
    base.PutLine(line);
    return base.SaveMessage();
  }
  // A base on dir (a host path ending in '/'), opened, with the message
  // "ours" composed and not saved; writing it out at the save runs
  // stepping->before_write_out first.
  static std::unique_ptr<FidoMessageBase> ComposingOurs(const std::string& dir,
                                                        SteppingFile*& stepping) {
    stepping = new SteppingFile;
    auto base = FidoMessageBase::Make(std::unique_ptr<BufferedFile>(stepping));
    EXPECT_TRUE(base);
    base->SetBasePath(dir);
    EXPECT_EQ(base->OpenBase(), 0);
    base->BeginNewMessage();
    base->PutLine("ours");
    return base;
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

TEST_P(FidoNumberingTest, TheFirstMessageOfAnEmptyBaseIsOne) {
  auto base = OpenedBase();
  ASSERT_EQ(Compose(*base, "first"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 1);
  EXPECT_EQ(base->GetHighestNumber(), 1);
  EXPECT_EQ(MsgFiles(), std::vector<std::string>{"1.msg"});
  ASSERT_EQ(Compose(*base, "second"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 2);
}

TEST_P(FidoNumberingTest, GapsAreNotReused) {
  PutMessages(1, 5);
  std::remove(HostFile("3.MSG").c_str());
  auto base = OpenedBase();
  ASSERT_EQ(Compose(*base, "next"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 6);
  EXPECT_FALSE(testkit::HostFileExists(HostFile("3.msg")));
}

TEST_P(FidoNumberingTest, ANumberTakenAfterOpeningIsFoundByOneRescan) {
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

// The collision check finds the number taken under either spelling, and
// in a directory spelled otherwise than the base path: the rescan that
// follows sees the other node's later numbers too, past the gap.
TEST_P(FidoNumberingTest, ANumberTakenUnderEitherSpellingIsFoundByTheRescan) {
  struct Case {
    const char* taken;
    const char* dir;        // the directory as it is on disk
    const char* base_path;  // ... and as the base names it
  } cases[] = {
      {"6.msg", "mail", "mail/"},
      {"6.MSG", "mail", "mail/"},
      {"6.msg", "mail", "MAIL/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.taken) + " in " + c.base_path);
    testkit::TempDir fresh;
    const std::string dir = fresh / c.dir;
    std::filesystem::create_directory(dir);
    for (int n = 1; n <= 5; ++n)
      testkit::WriteHostFile(dir + "/" + std::to_string(n) + ".msg", "old");
    auto base = FidoMessageBase::Make();
    base->SetBasePath(fresh / c.base_path);
    ASSERT_EQ(base->OpenBase(), 0);
    base->BeginNewMessage();
    base->PutLine("ours");
    OtherProcessWrites(dir + "/" + c.taken, "node 2");
    OtherProcessWrites(dir + "/50.MSG", "node 2, later");
    ASSERT_EQ(base->SaveMessage(), 0);
    EXPECT_EQ(base->GetMsgNumber(), 51);
    EXPECT_EQ(base->CountMessages(), 8);
    EXPECT_EQ(testkit::ReadHostFile(dir + "/51.msg").substr(190, 5), "ours\r");
  }
}

// A file appearing between the last look at the directory and the rename:
// the rename refuses, the other message survives, and ours goes to the next
// number.
TEST_P(FidoNumberingTest, AFileCreatedJustBeforeTheRenameSurvivesAndOursTakesTheNext) {
  struct Case {
    const char* name;
    bool taken_after_open;  // 6.MSG appears after OpenBase: one rescan first
    const char* stepped_in;
    int32_t ours;
  } cases[] = {
      {"without a rescan", false, "6.MSG", 7},
      {"after the rescan", true, "7.MSG", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir fresh;
    for (int n = 1; n <= 5; ++n)
      testkit::WriteHostFile(fresh / (std::to_string(n) + ".MSG"), "old");
    SteppingFile* stepping = nullptr;
    auto base = ComposingOurs(fresh.path() + "/", stepping);
    if (c.taken_after_open) OtherProcessWrites(fresh / "6.MSG", "node 2");
    stepping->before_write_out = [&] { OtherProcessWrites(fresh / c.stepped_in, "node 3"); };
    EXPECT_EQ(base->SaveMessage(), 0);
    EXPECT_EQ(base->GetMsgNumber(), c.ours);
    EXPECT_EQ(testkit::ReadHostFile(fresh / c.stepped_in), "node 3");
    if (c.taken_after_open) {
      EXPECT_EQ(testkit::ReadHostFile(fresh / "6.MSG"), "node 2");
    }
    const std::string ours = std::to_string(c.ours) + ".msg";
    EXPECT_EQ(testkit::ReadHostFile(fresh / ours).substr(190), "ours\r" + std::string(1, '\0'));
    EXPECT_EQ(base->GetHighestNumber(), c.ours);
    base.reset();
    std::vector<std::string> left = testkit::ListHostDir(fresh.path());
    std::vector<std::string> want = {"1.MSG", "2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG"};
    if (c.taken_after_open) want.push_back("7.MSG");
    want.push_back(ours);
    EXPECT_EQ(left, want);  // no compose file, ours once
  }
}

// After a taken number the save tries the next one and does not scan
// again: the directory is scanned at most once more per save, however many
// writers step in.
TEST_P(FidoNumberingTest, ATakenNumberSendsTheSaveOnWithoutAnotherScan) {
  PutMessages(1, 5);
  SteppingFile* stepping = nullptr;
  auto base = ComposingOurs(BasePath(), stepping);
  stepping->before_write_out = [&] {
    OtherProcessWrites(HostFile("6.MSG"), "node 2");
    OtherProcessWrites(HostFile("7.MSG"), "node 3");
    OtherProcessWrites(HostFile("12.MSG"), "node 4");  // a scan would choose 13
  };
  EXPECT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(base->GetMsgNumber(), 8);
  EXPECT_EQ(Get("8.msg").substr(190), "ours\r" + std::string(1, '\0'));
  EXPECT_EQ(base->CountMessages(), 8);  // 1 to 5, the two met on the way, ours
  base.reset();
  EXPECT_TRUE(ComposeFiles().empty());
}

// A refusal of the rename for another reason than a taken number is the
// answer at once: no further number is tried, nothing is stored, and the
// compose file goes with the next discard.
TEST_P(FidoNumberingTest, ARefusalOtherThanATakenNumberAnswersAtOnce) {
  struct Case {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"access denied, no file under the number", 5},
      {"file not found", 2},
      {"path not found", 3},
      {"not the same device", 17},
      {"write fault", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir fresh;
    testkit::WriteHostFile(fresh / "1.MSG", "old");
    auto base = FidoMessageBase::Make();
    base->SetBasePath(fresh.path() + "/");
    ASSERT_EQ(base->OpenBase(), 0);
    dos::ClearFaults();
    dos::ArmFault({dos::FileCall::kRename, "*", 1, c.code, true});
    EXPECT_EQ(Compose(*base, "ours"), c.code);
    EXPECT_EQ(dos::FaultsFired(), 1);  // one rename, no further try
    base.reset();
    dos::ClearFaults();
    EXPECT_EQ(testkit::ListHostDir(fresh.path()), std::vector<std::string>{"1.MSG"});
  }
}

// A rename that was made but answered as refused (a network file system
// answering a retried request): the compose name is gone before the next
// try, so the message is stored under the number just tried, once.
TEST_P(FidoNumberingTest, ARenameMadeButRefusedIsStoredOnce) {
  struct Case {
    const char* name;
    bool stepped_in;  // another writer takes 3 first
    int32_t ours;
  } cases[] = {
      {"at the first number", false, 3},
      {"at the number after a taken one", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir fresh;
    for (int n = 1; n <= 2; ++n)
      testkit::WriteHostFile(fresh / (std::to_string(n) + ".MSG"), "old");
    SteppingFile* stepping = nullptr;
    auto base = ComposingOurs(fresh.path() + "/", stepping);
    if (c.stepped_in) {
      stepping->before_write_out = [&] { OtherProcessWrites(fresh / "3.MSG", "node 2"); };
    }
    dos::ClearFaults();
    // The rename that finds its number free is made, and answers 5.
    dos::ArmFault({dos::FileCall::kRename, "*", c.stepped_in ? 2 : 1, 5, false, true});
    EXPECT_EQ(base->SaveMessage(), 0);
    EXPECT_EQ(dos::FaultsFired(), 1);
    EXPECT_EQ(base->GetMsgNumber(), c.ours);
    const std::string ours = std::to_string(c.ours) + ".msg";
    EXPECT_EQ(testkit::ReadHostFile(fresh / ours).substr(190), "ours\r" + std::string(1, '\0'));
    // The save is over: the next message takes the number after it.
    EXPECT_EQ(Compose(*base, "next"), 0);
    EXPECT_EQ(base->GetMsgNumber(), c.ours + 1);
    base.reset();
    std::vector<std::string> want = {"1.MSG", "2.MSG"};
    if (c.stepped_in) want.push_back("3.MSG");
    want.push_back(ours);
    want.push_back(std::to_string(c.ours + 1) + ".msg");
    EXPECT_EQ(testkit::ListHostDir(fresh.path()), want);
  }
}

TEST_P(FidoNumberingTest, NumbersPastTheScannedRangeAreTriedOneAfterAnother) {
  Put("31999.MSG", fido_test::MessageWithText("last"));
  {
    auto base = OpenedBase();
    ASSERT_EQ(Compose(*base, "beyond"), 0);
    EXPECT_EQ(base->GetMsgNumber(), 32000);
  }
  // A later object does not see 32000 in its scan: it picks 32000, finds it
  // taken, rescans, picks 32000 again, is refused and goes on to 32001.
  auto base = OpenedBase();
  EXPECT_EQ(base->GetHighestNumber(), 31999);
  EXPECT_EQ(Compose(*base, "again"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 32001);
  EXPECT_EQ(Get("32000.msg").substr(190, 7), "beyond\r");
  EXPECT_EQ(Get("32001.msg").substr(190, 6), "again\r");
  base.reset();
  EXPECT_TRUE(ComposeFiles().empty());
}

// Every number up to the end of the set taken by others (files the scan
// does not recognise): the tries end at 32007 with 1003, nothing of the
// others is touched and the compose file goes.
TEST_P(FidoNumberingTest, TheEndOfTheSetMetWhileTryingAnswers1003) {
  Put("31999.MSG", fido_test::MessageWithText("last"));
  for (int32_t n = 32000; n <= MsgNumberSet::kLastBit; ++n) Put(std::to_string(n) + ".msg", "x");
  auto base = OpenedBase();
  EXPECT_EQ(Compose(*base, "no room"), kFidoNoNumberLeft);
  base.reset();
  EXPECT_EQ(MsgFiles().size(), 9u);
  EXPECT_FALSE(testkit::HostFileExists(HostFile("32008.msg")));
  for (int32_t n = 32000; n <= MsgNumberSet::kLastBit; ++n) {
    EXPECT_EQ(Get(std::to_string(n) + ".msg"), "x") << n;
  }
  EXPECT_TRUE(ComposeFiles().empty());
}

TEST_P(FidoNumberingTest, ANumberBeyondTheSetFailsTheSaveCleanly) {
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

// The highest number may be any name of the directory, however far above
// the others: each open reads every name afresh, nothing is kept from an
// earlier base object.
TEST_P(FidoNumberingTest, EachOpenFindsTheHighestNameWhereverItIs) {
  PutMessages(1, 3);
  {
    auto base = OpenedBase();
    ASSERT_EQ(Compose(*base, "ours"), 0);
    EXPECT_EQ(base->GetMsgNumber(), 4);
  }
  OtherProcessWrites(HostFile("7000.MSG"), "far above");
  std::remove(HostFile("4.msg").c_str());
  auto base = OpenedBase();
  EXPECT_EQ(base->GetHighestNumber(), 7000);
  EXPECT_EQ(base->CountMessages(), 4);
  ASSERT_EQ(Compose(*base, "next"), 0);
  EXPECT_EQ(base->GetMsgNumber(), 7001);
  EXPECT_FALSE(testkit::HostFileExists(HostFile("4.msg")));  // gaps stay gaps
}

// Another node adds a message, deletes one and rewrites the header of a
// third while this base stays open between two saves: the second save takes
// the number after the other node's, and every message reads back whole.
TEST_P(FidoNumberingTest, AnotherNodeChangingTheBaseBetweenTwoSavesIsSeen) {
  auto ours = OpenedBase();
  for (const char* line : {"first", "second", "third"}) ASSERT_EQ(Compose(*ours, line), 0);
  testkit::ChildProcess other([this](testkit::ChildProcess&) {
    auto base = FidoMessageBase::Make();
    base->SetBasePath(BasePath());
    if (base->OpenBase() != 0 || Compose(*base, "theirs") != 0 || base->GetMsgNumber() != 4) {
      return 1;
    }
    base->SetPosition(2);
    base->DeleteMessage();
    base->SetPosition(1);
    base->ReadHeader();
    base->SetReceivedFlag(true);
    base->SetSubjectText("Read by node 2");
    return base->status() == 0 ? 0 : 2;
  });
  ASSERT_TRUE(other.started());
  ASSERT_EQ(other.Wait(), 0);

  ASSERT_EQ(Compose(*ours, "fourth"), 0);
  EXPECT_EQ(ours->GetMsgNumber(), 5);
  EXPECT_EQ(ours->CountMessages(), 4);  // the rescan saw 4 come and 2 go
  ours.reset();

  struct Stored {
    int32_t number;
    std::string subject;
    bool received;
    std::string text;
  };
  std::vector<Stored> read_back;
  auto reader = OpenedBase();
  for (reader->SeekFrom(1); reader->PositionValid(); reader->SeekNextMsg()) {
    reader->ReadHeader();
    std::string text;
    for (char c = reader->ReadChar(); !reader->AtTextEnd(); c = reader->ReadChar()) text += c;
    read_back.push_back(
        {reader->GetMsgNumber(), reader->GetSubjectText(), reader->GetReceivedFlag(), text});
  }
  ASSERT_EQ(read_back.size(), 4u);
  const Stored want[] = {{1, "Read by node 2", true, "first\r"},
                         {3, "", false, "third\r"},
                         {4, "", false, "theirs\r"},
                         {5, "", false, "fourth\r"}};
  for (size_t i = 0; i < read_back.size(); ++i) {
    SCOPED_TRACE(want[i].number);
    EXPECT_EQ(read_back[i].number, want[i].number);
    EXPECT_EQ(read_back[i].subject, want[i].subject);
    EXPECT_EQ(read_back[i].received, want[i].received);
    EXPECT_EQ(read_back[i].text, want[i].text);
  }
  EXPECT_TRUE(ComposeFiles().empty());
}

// A file appearing under either spelling between the collision check and
// the rename: the rename never replaces it and never makes its twin (the
// never-replacing rename answers for the spelling it makes, a lookup for
// the other), and the message goes to the next number.
TEST_P(FidoNumberingTest, TheRenameNeverReplacesWhateverTheSpelling) {
  struct Case {
    const char* stepped_in;
    const char* content;
    const char* twin;
  } cases[] = {
      {"3.msg", "lower-case twin", "3.MSG"},
      {"3.MSG", "upper-case file", "3.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepped_in);
    testkit::TempDir fresh;
    for (int n = 1; n <= 2; ++n)
      testkit::WriteHostFile(fresh / (std::to_string(n) + ".MSG"), "old");
    SteppingFile* stepping = nullptr;
    auto base = ComposingOurs(fresh.path() + "/", stepping);
    stepping->before_write_out = [&] { OtherProcessWrites(fresh / c.stepped_in, c.content); };
    EXPECT_EQ(base->SaveMessage(), 0);
    EXPECT_EQ(base->GetMsgNumber(), 4);
    EXPECT_EQ(testkit::ReadHostFile(fresh / c.stepped_in), c.content);
    EXPECT_FALSE(testkit::HostFileExists(fresh / c.twin));
    EXPECT_EQ(testkit::ReadHostFile(fresh / "4.msg").substr(190, 5), "ours\r");
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FidoNumberingTest,
                         ::testing::Values(fido_test::ComposeWay::kUnnamed,
                                           fido_test::ComposeWay::kNamed),
                         fido_test::WayName);

}  // namespace

}  // namespace msgbase
