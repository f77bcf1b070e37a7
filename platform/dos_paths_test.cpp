#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/dos_test_dir.h"

namespace dos {

namespace {

class PathTest : public dos_test::DosDirTest {};

TEST_F(PathTest, RenameNeverReplacesAnExistingSpelling) {
  Dir("Base");
  Put("Base/compose", "new message");
  Put("Base/27.msg", "message 27");
  Put("Base/28.MSG", "message 28");
  Put("Base/Keep.Msg", "mixed");
  for (const char* target :
       {"C:\\BASE\\27.MSG", "C:\\BASE\\27.msg", "C:\\base\\28.msg", "C:\\BASE\\Keep.Msg"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(dos::RenameFile("C:\\BASE\\COMPOSE", target), 5);
    EXPECT_EQ(Get("Base/compose"), "new message");
  }
  EXPECT_EQ(Get("Base/27.msg"), "message 27");
  EXPECT_EQ(Get("Base/28.MSG"), "message 28");
  EXPECT_EQ(Get("Base/Keep.Msg"), "mixed");

  ASSERT_EQ(dos::RenameFile("C:\\BASE\\COMPOSE", "C:\\BASE\\29.MSG"), 0);
  EXPECT_EQ(Get("Base/29.msg"), "new message");  // a DOS-style name lands in lower case
  EXPECT_FALSE(Exists("Base/compose"));
  EXPECT_EQ(List("Base"), (std::vector<std::string>{"27.msg", "28.MSG", "29.msg", "Keep.Msg"}));
}

TEST_F(PathTest, RenameCodes) {
  Dir("d");
  Put("d/a.txt", "a");
  EXPECT_EQ(dos::RenameFile("C:\\D\\MISSING", "C:\\D\\B.TXT"), 2);
  EXPECT_EQ(dos::RenameFile("C:\\NODIR\\A.TXT", "C:\\D\\B.TXT"), 3);
  EXPECT_EQ(dos::RenameFile("C:\\D\\A.TXT", "C:\\NODIR\\B.TXT"), 3);
  EXPECT_EQ(dos::RenameFile("C:\\D\\A.TXT", "C:\\D\\a.txt"), 5);    // onto itself
  EXPECT_EQ(dos::RenameFile("C:\\D\\MISSING", "C:\\D\\A.TXT"), 2);  // the source is asked first
  ASSERT_EQ(dos::RenameFile("C:\\D\\A.TXT", "C:\\D\\Renamed.txt"), 0);
  EXPECT_EQ(List("d"), std::vector<std::string>{"Renamed.txt"});
}

// Both names in their directories' exact spelling: the never-replacing
// rename answers for the source and for the spelling the target is made
// in; only the target's other spelling is looked up first.
TEST_F(PathTest, TheUsualRenameIsALookupAndTheRename) {
  Dir("base");
  Put("base/12345678", "composed");
  dos::ResetFileCallStats();
  ASSERT_EQ(dos::RenameFile("C:\\base\\12345678", "C:\\base\\27.MSG"), 0);
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 2u);
  EXPECT_EQ(Get("base/27.msg"), "composed");
  EXPECT_EQ(List("base"), std::vector<std::string>{"27.msg"});
}

// A renamed report keeps the letter case the door gave it, whatever case
// the new name is asked in; a name with no letters or mixed ones keeps the
// new name as asked. Existing spellings still stop the rename.
TEST_F(PathTest, RenameKeepingCaseTakesTheCaseOfThePresentName) {
  struct Case {
    const char* present;
    const char* wanted;
    const char* made;
  } cases[] = {
      {"RECEIPT.1", "C:\\DOOR\\RECEIPT.BAK", "RECEIPT.BAK"},
      {"receipt.1", "C:\\DOOR\\RECEIPT.BAK", "receipt.bak"},
      {"RECEIPT.1", "C:\\DOOR\\receipt.bak", "RECEIPT.BAK"},
      {"LASTCHG.-3", "C:\\DOOR\\LASTCHG.-3.POSTING-19960305-140709",
       "LASTCHG.-3.POSTING-19960305-140709"},
      {"lastchg.-3", "C:\\DOOR\\LASTCHG.-3.POSTING-19960305-140709",
       "lastchg.-3.posting-19960305-140709"},
      {"Receipt.1", "C:\\DOOR\\RECEIPT.BAK", "RECEIPT.BAK"},
      {"12345678", "C:\\DOOR\\Receipt.Bak", "Receipt.Bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    std::filesystem::remove_all(Host("door"));
    Dir("door");
    Put(std::string("door/") + c.present, "report");
    ASSERT_EQ(dos::RenameFileKeepingCase(std::string("C:\\DOOR\\") + c.present, c.wanted), 0);
    EXPECT_EQ(List("door"), std::vector<std::string>{c.made});
    EXPECT_EQ(Get(std::string("door/") + c.made), "report");
  }
  for (const char* taken : {"C:\\DOOR\\RECEIPT.BAK", "C:\\DOOR\\receipt.bak"}) {
    SCOPED_TRACE(taken);
    std::filesystem::remove_all(Host("door"));
    Dir("door");
    Put("door/RECEIPT.1", "new");
    Put("door/receipt.bak", "old");
    EXPECT_EQ(dos::RenameFileKeepingCase("C:\\DOOR\\RECEIPT.1", taken), 5);
    EXPECT_EQ(List("door"), (std::vector<std::string>{"RECEIPT.1", "receipt.bak"}));
    EXPECT_EQ(Get("door/receipt.bak"), "old");
  }
  EXPECT_EQ(dos::RenameFileKeepingCase("C:\\DOOR\\MISSING.1", "C:\\DOOR\\MISSING.BAK"), 2);
  EXPECT_EQ(dos::RenameFileKeepingCase("C:\\DOOR\\RECEIPT.1", "C:\\GONE\\RECEIPT.BAK"), 3);
}

TEST_F(PathTest, IdentifyFileTellsTwoNamesOfOneFileFromTwoFiles) {
  Put("RECEIPT.1", "one");
  Put("other", "one");
  ASSERT_EQ(link(Host("RECEIPT.1").c_str(), Host("claim").c_str()), 0);
  dos::FileIdentity report, claim, other;
  ASSERT_EQ(dos::IdentifyFile("C:\\receipt.1", report), 0);  // found under its spellings
  ASSERT_EQ(dos::IdentifyFile("C:\\CLAIM", claim), 0);
  ASSERT_EQ(dos::IdentifyFile("C:\\OTHER", other), 0);
  EXPECT_EQ(report, claim);
  EXPECT_NE(report, other);
  dos::FileIdentity none;
  EXPECT_EQ(dos::IdentifyFile("C:\\MISSING", none), 2);
  EXPECT_EQ(dos::IdentifyFile("C:\\NODIR\\X", none), 3);
  EXPECT_EQ(none, dos::FileIdentity{});
}

TEST_F(PathTest, DirectoriesAndDelete) {
  EXPECT_EQ(dos::MakeDirectory("C:\\MAIL"), 0);
  EXPECT_TRUE(Exists("mail"));
  EXPECT_EQ(dos::MakeDirectory("C:\\Mail"), 5);  // exists under another spelling
  EXPECT_EQ(dos::MakeDirectory("C:\\MAIL\\Jam"), 0);
  EXPECT_EQ(dos::MakeDirectory("C:\\NOPE\\JAM"), 3);
  Dir("Odd");
  EXPECT_EQ(dos::MakeDirectory("C:\\oDD"), 5);  // found by the case-folded scan
  EXPECT_EQ(List(), (std::vector<std::string>{"Odd", "mail"}));

  Put("mail/Jam/x.jhr", "");
  EXPECT_EQ(dos::RemoveDirectory("C:\\MAIL\\JAM"), 5);  // not empty
  EXPECT_EQ(dos::DeleteFile("C:\\MAIL\\Jam"), 5);       // a directory is no file
  EXPECT_EQ(dos::DeleteFile("C:\\MAIL\\JAM\\X.JHR"), 0);
  EXPECT_EQ(dos::DeleteFile("C:\\MAIL\\JAM\\X.JHR"), 2);
  EXPECT_EQ(dos::RemoveDirectory("C:\\MAIL\\JAM"), 0);
  EXPECT_EQ(dos::RemoveDirectory("C:\\MAIL\\JAM"), 3);
  EXPECT_EQ(dos::ChangeDirectory("C:\\MAIL\\JAM"), 3);

  ASSERT_EQ(dos::ChangeDirectory("c:\\odd"), 0);
  std::string odd = std::filesystem::canonical(Host("Odd")).string();
  EXPECT_EQ(dos::CurrentDirectory(), odd);
  ASSERT_EQ(dos::ChangeDirectory("C:"), 0);  // a bare drive is its root
  EXPECT_EQ(dos::CurrentDirectory(), std::filesystem::canonical(root_).string());
  Put("file", "");
  EXPECT_EQ(dos::ChangeDirectory("C:\\FILE"), 3);
}

TEST_F(PathTest, ExpandPath) {
  Dir("cwd/sub");
  ASSERT_EQ(chdir(Host("cwd").c_str()), 0);
  std::string cwd = dos::CurrentDirectory();
  struct Case {
    std::string name;
    std::string full;
  } cases[] = {
      {"C:\\MAIL\\X", "C:\\MAIL\\X"},
      {"C:/Mail/./Jam/../X", "C:\\Mail\\X"},
      {"C:\\MAIL\\", "C:\\MAIL"},
      {"C:\\", "C:\\"},
      {"C:", "C:\\"},
      {"d:..\\..", "d:\\"},
      {"C:\\A\\\\B", "C:\\A\\B"},
      {"/bbs/mail/", "/bbs/mail"},
      {"\\bbs\\Mail\\..\\jam", "/bbs/jam"},
      {"/", "/"},
      {"/..", "/"},
      {"sub\\FILE.TXT", cwd + "/sub/FILE.TXT"},
      {".\\sub\\..\\x", cwd + "/x"},
      {"..", cwd.substr(0, cwd.rfind('/'))},
      {"", cwd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string full = "junk";
    EXPECT_EQ(dos::ExpandPath(c.name, full), 0);
    EXPECT_EQ(full, c.full);
  }
}

TEST_F(PathTest, ProgramDirectoryIsThePathStartedByOrElseTheExecutables) {
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string exe_dir = std::filesystem::path(exe).parent_path().string() + "/";
  std::filesystem::current_path(Host(""));
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char* started_as;
    std::string dir;
  };
  const Case cases[] = {
      {"", exe_dir},                       // no argv[0]
      {"rvquil", exe_dir},                 // through PATH
      {"/bbs/door/rvquil", "/bbs/door/"},  // the link's directory, never resolved
      {"/rvquil", "/"},
      {"//bbs/./door//rvquil", "/bbs/door/"},  // "." and doubled separators go
      {"./rvquil", cwd + "/"},                 // relative: from the start directory
      {"door/rvquil", cwd + "/door/"},
      {"../door/./rvquil", cwd + "/../door/"},  // ".." stays: a link before it decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started_as);
    EXPECT_EQ(dos::ProgramDirectory(c.started_as), c.dir);
  }
}

}  // namespace

namespace {

// Where the file system refuses RENAME_NOREPLACE, link and unlink do the
// rename, and an existing target still stops it.
class RenameFallbackTest : public dos_test::DosDirTest {
 protected:
  void SetUp() override {
    DosDirTest::SetUp();
    dos::os::SimulateNoRenameNoReplaceForTests(true);
  }
  void TearDown() override {
    dos::os::SimulateNoRenameNoReplaceForTests(false);
    DosDirTest::TearDown();
  }
};

TEST_F(RenameFallbackTest, LinkAndUnlinkNeverReplace) {
  Put("compose", "new");
  Put("1.msg", "one");
  EXPECT_EQ(dos::RenameFile("C:\\COMPOSE", "C:\\1.MSG"), 5);
  EXPECT_EQ(Get("1.msg"), "one");
  EXPECT_EQ(Get("compose"), "new");
  ASSERT_EQ(dos::RenameFile("C:\\COMPOSE", "C:\\2.MSG"), 0);
  EXPECT_EQ(List(), (std::vector<std::string>{"1.msg", "2.msg"}));
  EXPECT_EQ(Get("2.msg"), "new");
  Dir("sub");
  EXPECT_EQ(dos::RenameFile("C:\\SUB", "C:\\SUB2"), 5);  // no hard links to directories
  EXPECT_TRUE(Exists("sub"));
}

// A network file system may answer a retried request for a link or an
// unlink it made with EEXIST or ENOENT: the rename is still made, once,
// and the file is kept; a target that is another file still stops it.
TEST_F(RenameFallbackTest, RetriedRequestsStillMakeTheRenameOnce) {
  Put("compose", "new");
  Put("1.msg", "one");
  dos::os::SimulateRetriedRequestsForTests(true);
  EXPECT_EQ(dos::RenameFile("C:\\COMPOSE", "C:\\1.MSG"), 5);
  EXPECT_EQ(dos::RenameFile("C:\\COMPOSE", "C:\\2.MSG"), 0);
  dos::os::SimulateRetriedRequestsForTests(false);
  EXPECT_EQ(List(), (std::vector<std::string>{"1.msg", "2.msg"}));
  EXPECT_EQ(Get("1.msg"), "one");
  EXPECT_EQ(Get("2.msg"), "new");
}

TEST_F(RenameFallbackTest, LinkAndUnlinkKeepTheCaseOfThePresentName) {
  Put("receipt.1", "report");
  Put("receipt.bak", "old");
  EXPECT_EQ(dos::RenameFileKeepingCase("C:\\RECEIPT.1", "C:\\RECEIPT.BAK"), 5);
  ASSERT_EQ(dos::RenameFileKeepingCase("C:\\RECEIPT.1", "C:\\RECEIPT.BAL"), 0);
  EXPECT_EQ(List(), (std::vector<std::string>{"receipt.bak", "receipt.bal"}));
  EXPECT_EQ(Get("receipt.bal"), "report");
}

}  // namespace

}  // namespace dos
