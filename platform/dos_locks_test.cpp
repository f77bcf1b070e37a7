#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/dos_test_dir.h"
#include "platform/file_faults.h"

namespace dos {

namespace {

class LockTest : public dos_test::DosDirTest {
 protected:
  void SetUp() override {
    DosDirTest::SetUp();
    Put("base.jhr", std::string(16, '\0'));
  }
  dos::Handle OpenRw() {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::OpenFile("C:\\BASE.JHR", 0x42, h), 0);
    return h;
  }
  // Whether another process could take a classic fcntl lock on the bytes,
  // as the Linux mail tools lock the base files.
  bool OtherProcessCanLock(off_t offset, off_t length) {
    pid_t child = fork();
    if (child == 0) {
      int fd = open(Host("base.jhr").c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = offset;
      lock.l_len = length;
      _exit(fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(LockTest, TwoHandlesInOneProcessConflictOnExactlyTheBytesAsked) {
  dos::Handle a = OpenRw(), b = OpenRw();
  ASSERT_EQ(dos::LockRegion(a, 0, 1), 0);
  EXPECT_EQ(dos::LockRegion(b, 0, 1), 33);
  EXPECT_EQ(dos::LockRegion(b, 0, 4), 33);
  EXPECT_EQ(dos::LockRegion(b, 1, 4), 0);  // the neighbouring bytes are free
  EXPECT_EQ(dos::LockRegion(a, 2, 1), 33);
  // Advisory: reading and writing through the other handle goes on.
  char byte = 'x';
  EXPECT_EQ(dos::WriteFile(b, &byte, 1), 0);
  uint32_t pos, got;
  ASSERT_EQ(dos::SeekFile(b, 0, dos::Origin::kStart, pos), 0);
  EXPECT_EQ(dos::ReadFile(b, &byte, 1, got), 0);
  ASSERT_EQ(dos::UnlockRegion(a, 0, 1), 0);
  EXPECT_EQ(dos::LockRegion(b, 0, 1), 0);
  EXPECT_EQ(dos::LockRegion(a, 0, 1), 33);
  EXPECT_EQ(dos::CloseFile(b), 0);  // closing the holder releases its locks
  EXPECT_EQ(dos::LockRegion(a, 0, 1), 0);
  EXPECT_EQ(dos::CloseFile(a), 0);
}

TEST_F(LockTest, LockSurvivesClosingAnotherDescriptorOfTheFile) {
  dos::Handle holder = OpenRw();
  ASSERT_EQ(dos::LockRegion(holder, 0, 1), 0);
  EXPECT_FALSE(OtherProcessCanLock(0, 1));
  dos::Handle other = OpenRw();
  EXPECT_EQ(dos::CloseFile(other), 0);  // a classic fcntl lock would vanish here
  EXPECT_FALSE(OtherProcessCanLock(0, 1));
  EXPECT_TRUE(OtherProcessCanLock(1, 1));
  EXPECT_EQ(dos::UnlockRegion(holder, 0, 1), 0);
  EXPECT_TRUE(OtherProcessCanLock(0, 1));
  EXPECT_EQ(dos::CloseFile(holder), 0);
}

TEST_F(LockTest, LockHeldInAnotherProcessHoldsOffUntilReleased) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dos::Handle h;
    char c = 'L';
    if (dos::OpenFile("C:\\BASE.JHR", 0x42, h) != 0 || dos::LockRegion(h, 0, 1) != 0) c = 'E';
    if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    c = dos::UnlockRegion(h, 0, 1) == 0 ? 'U' : 'E';
    if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    _exit(dos::CloseFile(h) == 0 ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  dos::Handle mine = OpenRw();
  EXPECT_EQ(dos::LockRegion(mine, 0, 1), 33);
  EXPECT_EQ(dos::LockRegion(mine, 0, 1), 33);
  EXPECT_EQ(dos::LockRegion(mine, 1, 1), 0);
  ASSERT_EQ(write(to_child[1], "go", 1), 1);
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  ASSERT_EQ(c, 'U');
  EXPECT_EQ(dos::LockRegion(mine, 0, 1), 0);  // as soon as the holder lets go
  ASSERT_EQ(write(to_child[1], "go", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dos::CloseFile(mine), 0);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

TEST_F(LockTest, ZeroLengthLocksNothing) {
  dos::Handle a = OpenRw(), b = OpenRw();
  EXPECT_EQ(dos::LockRegion(a, 0, 0), 0);
  EXPECT_EQ(dos::LockRegion(b, 0, 1), 0);               // no "to the end of the file" lock
  EXPECT_EQ(dos::LockRegion(a, 0xFFFFFFF0u, 0x10), 0);  // high offsets are bytes like others
  EXPECT_EQ(dos::LockRegion(b, 0xFFFFFFFFu, 1), 33);
  EXPECT_EQ(dos::CloseFile(a), 0);
  EXPECT_EQ(dos::CloseFile(b), 0);
}

// On FUSE (a volume shared between machines) an unlock first syncs the
// files written since their last sync, each once, as the barrier does
// (closed ones too); elsewhere it syncs none. Whether a file is on FUSE is
// asked once, at its first unlock.
TEST_F(LockTest, UnlockSyncsWrittenFilesOnFuseOnly) {
  Put("base.jdx", std::string(8, '\0'));
  for (bool fuse : {false, true}) {
    SCOPED_TRACE(fuse ? "on FUSE" : "on a local file system");
    dos::os::SimulateFuseForTests(fuse);
    ASSERT_EQ(dos::SyncChanges(), 0);  // what the last round left
    dos::Handle header = OpenRw(), index = dos::kNoHandle, reader = dos::kNoHandle;
    ASSERT_EQ(dos::OpenFile("C:\\BASE.JDX", 0x42, index), 0);
    ASSERT_EQ(dos::OpenFile("C:\\BASE.JDX", 0x40, reader), 0);
    // OS calls an unlock makes: the unlock itself, a sync per file, and
    // at the handle's first unlock the question of the file system.
    auto unlock_calls = [&] {
      dos::ResetFileCallStats();
      EXPECT_EQ(dos::UnlockRegion(header, 0, 1), 0);
      return dos::CurrentFileCallStats().calls;
    };
    const char bytes[] = "abcd";
    ASSERT_EQ(dos::LockRegion(header, 0, 1), 0);
    ASSERT_EQ(dos::WriteFile(header, bytes, 4), 0);
    ASSERT_EQ(dos::TruncateFile(index, 4), 0);
    uint32_t got = 0;
    char read_back[4];
    ASSERT_EQ(dos::ReadFile(reader, read_back, 4, got), 0);
    EXPECT_EQ(unlock_calls(), fuse ? 4u : 2u);
    // Synced already: the next unlock has nothing to sync.
    ASSERT_EQ(dos::LockRegion(header, 0, 1), 0);
    EXPECT_EQ(unlock_calls(), 1u);
    // Written through another handle only: that one is synced.
    ASSERT_EQ(dos::LockRegion(header, 0, 1), 0);
    ASSERT_EQ(dos::WriteFile(index, bytes, 4), 0);
    EXPECT_EQ(unlock_calls(), fuse ? 2u : 1u);
    // Written and closed since: opened, synced and closed again.
    ASSERT_EQ(dos::LockRegion(header, 0, 1), 0);
    ASSERT_EQ(dos::WriteFile(index, bytes, 4), 0);
    ASSERT_EQ(dos::CloseFile(index), 0);
    EXPECT_EQ(unlock_calls(), fuse ? 4u : 1u);
    for (dos::Handle h : {header, reader}) EXPECT_EQ(dos::CloseFile(h), 0);
    dos::os::SimulateFuseForTests(false);
  }
}

}  // namespace

}  // namespace dos
