// The barrier SyncChanges: what it makes durable, seen through the file
// layer's observer of changes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/dos_test_dir.h"
#include "platform/file_faults.h"
#include "platform/os_observer.h"

namespace dos {

namespace {

// Which paths were synced: files with fdatasync, directories with fsync.
class SyncRecorder : public dos::os::ChangeObserver {
 public:
  SyncRecorder() { dos::os::SetChangeObserverForTests(this); }
  ~SyncRecorder() override { dos::os::SetChangeObserverForTests(nullptr); }

  void Opened(int fd, const std::string& path, int) override { open_[fd] = path; }
  void Wrote(int, off_t, const void*, size_t) override {}
  void Truncated(int, off_t) override {}
  void SyncedData(int fd) override {
    data.insert(open_[fd]);
    steps.push_back("sync " + open_[fd]);
  }
  void Synced(int fd) override { dirs.insert(open_[fd]); }
  void Closed(int fd) override { open_.erase(fd); }
  void Unlinked(const std::string&) override {}
  void MadeDir(const std::string&) override {}
  void RemovedDir(const std::string&) override {}
  void Renamed(const std::string&, const std::string&) override {}
  void Linked(const std::string&, const std::string&) override {}
  void LinkedOpen(int fd, const std::string& to) override {
    steps.push_back("link " + to);
    open_[fd] = to;
  }

  void Clear() {
    data.clear();
    dirs.clear();
    steps.clear();
  }
  std::set<std::string> data, dirs;
  std::vector<std::string> steps;  // data syncs and links, in order

 private:
  std::map<int, std::string> open_;
};

class SyncChangesTest : public dos_test::DosDirTest {
 protected:
  dos::Handle Make(const std::string& name, const std::string& bytes) {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::CreateFile(name, h), 0);
    EXPECT_EQ(dos::WriteFile(h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    return h;
  }
  SyncRecorder synced_;
};

TEST_F(SyncChangesTest, SyncsEachWrittenFileOpenOrClosedOnceAndNothingElse) {
  Dir("base");
  Put("base/read.txt", "unchanged");
  Put("base/old.jhr", "old bytes");
  dos::Handle open = Make("C:\\BASE\\OPEN.JDT", "text");
  dos::Handle closed = Make("C:\\BASE\\CLOSED.JDX", "index");
  ASSERT_EQ(dos::CloseFile(closed), 0);
  dos::Handle read = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\BASE\\READ.TXT", 0x40, read), 0);
  char byte;
  uint32_t got = 0;
  ASSERT_EQ(dos::ReadFile(read, &byte, 1, got), 0);
  // Emptied by a create over it: the old bytes are gone, which needs a
  // sync too.
  dos::Handle emptied = dos::kNoHandle;
  ASSERT_EQ(dos::CreateFile("C:\\BASE\\OLD.JHR", emptied), 0);
  ASSERT_EQ(dos::CloseFile(emptied), 0);
  synced_.Clear();
  ASSERT_EQ(dos::SyncChanges(), 0);
  EXPECT_EQ(synced_.data, (std::set<std::string>{Host("base/open.jdt"), Host("base/closed.jdx"),
                                                 Host("base/old.jhr")}));
  EXPECT_EQ(synced_.dirs, std::set<std::string>{Host("base")});  // two names made there
  // All durable: the next barrier has nothing to do.
  synced_.Clear();
  ASSERT_EQ(dos::SyncChanges(), 0);
  EXPECT_TRUE(synced_.data.empty());
  EXPECT_TRUE(synced_.dirs.empty());
  // Written again through the open handle: that file alone.
  ASSERT_EQ(dos::WriteFile(open, "more", 4), 0);
  ASSERT_EQ(dos::SyncChanges(), 0);
  EXPECT_EQ(synced_.data, std::set<std::string>{Host("base/open.jdt")});
  EXPECT_TRUE(synced_.dirs.empty());
  EXPECT_EQ(dos::CloseFile(open), 0);
  EXPECT_EQ(dos::CloseFile(read), 0);
}

// A compose file renamed into place is synced under its final name; one
// removed before the barrier needs no sync, but its directory does.
TEST_F(SyncChangesTest, FollowsRenamesAndDropsRemovedFiles) {
  for (bool link_and_unlink : {false, true}) {
    SCOPED_TRACE(link_and_unlink ? "a file system without RENAME_NOREPLACE" : "renameat2");
    dos::os::SimulateNoRenameNoReplaceForTests(link_and_unlink);
    std::filesystem::remove_all(Host("msg"));
    Dir("msg");
    Dir("spill");
    std::string compose;
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::CreateUniqueFile("C:\\MSG", compose, h), 0);
    ASSERT_EQ(dos::WriteFile(h, "message", 7), 0);
    ASSERT_EQ(dos::CloseFile(h), 0);
    ASSERT_EQ(dos::RenameFile(compose, "C:\\MSG\\1.MSG"), 0);
    ASSERT_EQ(dos::CloseFile(Make("C:\\SPILL\\TEMP", "spilled")), 0);
    ASSERT_EQ(dos::DeleteFile("C:\\SPILL\\TEMP"), 0);
    synced_.Clear();
    ASSERT_EQ(dos::SyncChanges(), 0);
    EXPECT_EQ(synced_.data, std::set<std::string>{Host("msg/1.msg")});
    EXPECT_EQ(synced_.dirs, (std::set<std::string>{Host("msg"), Host("spill")}));
  }
  dos::os::SimulateNoRenameNoReplaceForTests(false);
}

// An unnamed file linked in: while sync-before-naming is on its data are
// synced before the link, a sync that fails making no name; off, the
// barrier syncs it under its name, and the directory where it was linked.
// One closed unnamed asks for nothing.
TEST_F(SyncChangesTest, AnUnnamedFileIsSyncedBeforeItsLinkOrUnderItsName) {
  Dir("msg");
  const std::string dir = Host("msg");
  for (bool before_naming : {true, false}) {
    SCOPED_TRACE(before_naming ? "synced before naming" : "by the barrier");
    dos::SetSyncBeforeNaming(before_naming);
    dos::Handle dropped = dos::kNoHandle;
    ASSERT_EQ(dos::CreateUnnamedFile("C:\\MSG", dropped), 0);
    ASSERT_EQ(dos::WriteFile(dropped, "never saved", 11), 0);
    ASSERT_EQ(dos::CloseFile(dropped), 0);
    const std::string name = before_naming ? "1.msg" : "2.msg";
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::CreateUnnamedFile("C:\\MSG", h), 0);
    ASSERT_EQ(dos::WriteFile(h, "message", 7), 0);
    synced_.Clear();
    ASSERT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\" + name), 0);
    ASSERT_EQ(dos::CloseFile(h), 0);
    std::vector<std::string> want = {"link " + dir + "/" + name};
    if (before_naming) want.insert(want.begin(), "sync " + dir);  // still unnamed
    EXPECT_EQ(synced_.steps, want);
    synced_.Clear();
    ASSERT_EQ(dos::SyncChanges(), 0);
    EXPECT_EQ(synced_.data,
              before_naming ? std::set<std::string>{} : std::set<std::string>{dir + "/" + name});
    EXPECT_EQ(synced_.dirs, std::set<std::string>{dir});
  }
  dos::SetSyncBeforeNaming(true);
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::CreateUnnamedFile("C:\\MSG", h), 0);
  ASSERT_EQ(dos::WriteFile(h, "message", 7), 0);
  dos::ArmFault({dos::FileCall::kSync, "*", 1, 101, false});
  EXPECT_EQ(dos::LinkUnnamedFile(h, "C:\\MSG\\3.MSG"), 101);
  EXPECT_TRUE(dos::IsUnnamedFile(h));
  ASSERT_EQ(dos::CloseFile(h), 0);
  dos::SetSyncBeforeNaming(false);
  EXPECT_EQ(List("msg"), (std::vector<std::string>{"1.msg", "2.msg"}));
}

// A directory made counts in its parent; one made and removed again is
// not asked for, and neither is a directory nothing changed in.
TEST_F(SyncChangesTest, SyncsTheDirectoriesWhoseNamesChanged) {
  Dir("door");
  Dir("quiet");
  Put("door/RECEIPT.1", "report");
  Put("quiet/file", "x");
  ASSERT_EQ(dos::MakeDirectory("C:\\MAIL"), 0);
  ASSERT_EQ(dos::MakeDirectory("C:\\MAIL\\USERS"), 0);
  ASSERT_EQ(dos::MakeDirectory("C:\\GONE"), 0);
  ASSERT_EQ(dos::RemoveDirectory("C:\\GONE"), 0);
  ASSERT_EQ(dos::RenameFile("C:\\DOOR\\RECEIPT.1", "C:\\DOOR\\RECEIPT.BAK"), 0);
  synced_.Clear();
  ASSERT_EQ(dos::SyncChanges(), 0);
  EXPECT_TRUE(synced_.data.empty());
  EXPECT_EQ(synced_.dirs, (std::set<std::string>{root_, Host("mail"), Host("door")}));
}

// Every sync is tried; the answer is the first failure's code, and what
// failed is not tried again.
TEST_F(SyncChangesTest, AnswersTheFirstFailedSync) {
  struct Case {
    const char* pattern;
    uint16_t code;
    size_t files_synced;
    size_t dirs_synced;
  } cases[] = {
      {"*.JDT", 101, 1, 1},  // the open file
      {"*.JDX", 5, 1, 1},    // the closed one
      {"BASE", 101, 2, 0},   // the directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::filesystem::remove_all(Host("base"));
    Dir("base");
    dos::Handle open = Make("C:\\BASE\\USERS.JDT", "text");
    ASSERT_EQ(dos::CloseFile(Make("C:\\BASE\\USERS.JDX", "index")), 0);
    dos::ArmFault({dos::FileCall::kSync, c.pattern, 1, c.code, true});
    synced_.Clear();
    EXPECT_EQ(dos::SyncChanges(), c.code);
    EXPECT_EQ(dos::FaultsFired(), 1);
    EXPECT_EQ(synced_.data.size(), c.files_synced);
    EXPECT_EQ(synced_.dirs.size(), c.dirs_synced);
    EXPECT_EQ(dos::SyncChanges(), 0);  // nothing left to try
    EXPECT_EQ(dos::FaultsFired(), 1);
    dos::ClearFaults();
    EXPECT_EQ(dos::CloseFile(open), 0);
  }
}

}  // namespace

}  // namespace dos
