// Unnamed files: made with no name, seen by nobody, and linked in under a
// name that never replaces one there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/dos_test_dir.h"
#include "platform/file_faults.h"

namespace dos {

namespace {

class UnnamedFileTest : public dos_test::DosDirTest {
 protected:
  void TearDown() override {
    dos::os::SimulateNoUnnamedFilesForTests(false);
    dos::os::SimulateRetriedRequestsForTests(false);
    DosDirTest::TearDown();
  }
  // An unnamed file in directory holding bytes.
  dos::Handle Unnamed(const std::string& directory, const std::string& bytes) {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::CreateUnnamedFile(directory, h), 0);
    EXPECT_EQ(dos::WriteFile(h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    return h;
  }
};

TEST_F(UnnamedFileTest, IsSeenByNobodyUntilLinkedInUnderItsName) {
  Dir("msg");
  dos::Handle h = Unnamed("C:\\MSG", "message");
  EXPECT_TRUE(List("msg").empty());
  EXPECT_TRUE(dos::IsUnnamedFile(h));
  ASSERT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\1.MSG"), 0);
  EXPECT_FALSE(dos::IsUnnamedFile(h));
  EXPECT_EQ(List("msg"), std::vector<std::string>{"1.msg"});  // the creation spelling
  EXPECT_EQ(Get("msg/1.msg"), "message");
  // Named once: a second name would be a second message.
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\2.MSG"), 5);
  ASSERT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(List("msg"), std::vector<std::string>{"1.msg"});
}

TEST_F(UnnamedFileTest, ClosedUnnamedItIsGone) {
  Dir("msg");
  ASSERT_EQ(dos::CloseFile(Unnamed("C:\\MSG\\", "never named")), 0);
  EXPECT_TRUE(List("msg").empty());
}

// Whatever the spelling of the name there, the link refuses it and the
// file stays unnamed for the next number; a directory spelled otherwise
// than the name is found.
TEST_F(UnnamedFileTest, TheLinkNeverReplacesWhateverTheSpelling) {
  struct Case {
    const char* there;
    const char* dir;
  } cases[] = {{"1.msg", "msg"}, {"1.MSG", "msg"}, {"1.msg", "Msg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.there) + " in " + c.dir);
    for (const char* gone : {"msg", "Msg"}) std::filesystem::remove_all(Host(gone));
    Dir(c.dir);
    Put(std::string(c.dir) + "/" + c.there, "another node's");
    dos::Handle h = Unnamed("C:\\MSG", "ours");
    EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\1.MSG"), 5);
    EXPECT_TRUE(dos::IsUnnamedFile(h));
    ASSERT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\2.MSG"), 0);
    ASSERT_EQ(dos::CloseFile(h), 0);
    EXPECT_EQ(List(c.dir), (std::vector<std::string>{c.there, "2.msg"}));
    EXPECT_EQ(Get(std::string(c.dir) + "/" + c.there), "another node's");
    EXPECT_EQ(Get(std::string(c.dir) + "/2.msg"), "ours");
  }
}

TEST_F(UnnamedFileTest, AFileSystemWithoutThemAnswers1) {
  Dir("msg");
  dos::Handle h = dos::kNoHandle;
  dos::os::SimulateNoUnnamedFilesForTests(true);
  EXPECT_EQ(dos::CreateUnnamedFile("C:\\MSG", h), dos::kInvalidFunction);
  EXPECT_EQ(h, dos::kNoHandle);
  dos::os::SimulateNoUnnamedFilesForTests(false);
  EXPECT_EQ(dos::CreateUnnamedFile("C:\\NONE", h), dos::kPathNotFound);
  EXPECT_TRUE(List("msg").empty());
}

// The fault hook: kOpen for the file (as "00000000"), kRename for the link
// (on the name), which may also be made and answered as refused.
TEST_F(UnnamedFileTest, TheFaultHookCoversTheFileAndTheLink) {
  Dir("msg");
  dos::Handle h = dos::kNoHandle;
  dos::ArmFault({dos::FileCall::kOpen, "00000000", 1, 4, false});
  EXPECT_EQ(dos::CreateUnnamedFile("C:\\MSG", h), 4);
  h = Unnamed("C:\\MSG", "ours");
  dos::ArmFault({dos::FileCall::kRename, "1.MSG", 1, 101, false});
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\1.MSG"), 101);
  EXPECT_TRUE(List("msg").empty());
  EXPECT_TRUE(dos::IsUnnamedFile(h));
  dos::ArmFault({dos::FileCall::kRename, "2.MSG", 1, 5, false, true});
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\2.MSG"), 5);
  EXPECT_FALSE(dos::IsUnnamedFile(h));  // made all the same
  EXPECT_EQ(dos::FaultsFired(), 3);
  ASSERT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(List("msg"), std::vector<std::string>{"2.msg"});
}

// A network file system may answer a retried request for a link it made
// with EEXIST: the file has its name, and that is the answer; a name that
// leads to another file still refuses.
TEST_F(UnnamedFileTest, ARetriedRequestForAMadeLinkIsALink) {
  Dir("msg");
  Put("msg/1.msg", "another node's");
  dos::Handle h = Unnamed("C:\\MSG", "ours");
  dos::os::SimulateRetriedRequestsForTests(true);
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\1.MSG"), 5);
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\2.MSG"), 0);
  dos::os::SimulateRetriedRequestsForTests(false);
  EXPECT_FALSE(dos::IsUnnamedFile(h));
  ASSERT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(Get("msg/1.msg"), "another node's");
  EXPECT_EQ(Get("msg/2.msg"), "ours");
}

}  // namespace

}  // namespace dos
