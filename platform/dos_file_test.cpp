#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/dos_test_dir.h"

namespace dos {

namespace {

class FileTest : public dos_test::DosDirTest {};

TEST_F(FileTest, NewDosStyleNamesAreMadeInLowerCase) {
  Dir("Mail");
  struct Case {
    const char* dos_name;
    const char* host;
  } cases[] = {
      {"C:\\MAIL\\USERS.JHR", "Mail/users.jhr"},
      {"C:\\MAIL\\RVQUIL.LOG", "Mail/rvquil.log"},
      {"C:\\MAIL\\27.MSG", "Mail/27.msg"},
      {"C:\\MAIL\\Notes.TXT", "Mail/Notes.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::CreateFile(c.dos_name, h), 0);
    EXPECT_EQ(dos::CloseFile(h), 0);
    EXPECT_TRUE(Exists(c.host));
  }
  EXPECT_EQ(List("Mail"),
            (std::vector<std::string>{"27.msg", "Notes.TXT", "rvquil.log", "users.jhr"}));
}

TEST_F(FileTest, CreatingAnExistingSpellingMeansThatFileNeverATwin) {
  Put("receipt.bak", "old backup");
  dos::Handle h = dos::kNoHandle;
  EXPECT_EQ(dos::CreateNewFile("C:\\RECEIPT.BAK", h), 5);
  EXPECT_EQ(h, dos::kNoHandle);
  EXPECT_EQ(Get("receipt.bak"), "old backup");

  ASSERT_EQ(dos::CreateFile("C:\\RECEIPT.BAK", h), 0);  // truncates the same file
  ASSERT_EQ(dos::WriteFile(h, "new", 3), 0);
  EXPECT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(Get("receipt.bak"), "new");

  Put("LASTCHG.BAK", "upper");
  EXPECT_EQ(dos::CreateNewFile("C:\\lastchg.bak", h), 5);
  ASSERT_EQ(dos::CreateFile("C:\\LastChg.Bak", h), 0);
  EXPECT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(Get("LASTCHG.BAK"), "");
  EXPECT_EQ(List(), (std::vector<std::string>{"LASTCHG.BAK", "receipt.bak"}));

  ASSERT_EQ(dos::CreateNewFile("C:\\RECEIPT.BAL", h), 0);
  EXPECT_EQ(dos::CloseFile(h), 0);
  EXPECT_TRUE(Exists("receipt.bal"));
}

TEST_F(FileTest, ReadWriteSeekSizeTruncate) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::CreateFile("C:\\DATA.BIN", h), 0);
  ASSERT_EQ(dos::WriteFile(h, "0123456789", 10), 0);
  uint32_t pos = 99;
  ASSERT_EQ(dos::SeekFile(h, 4, dos::Origin::kStart, pos), 0);
  EXPECT_EQ(pos, 4u);
  char buf[16] = {};
  uint32_t got = 0;
  ASSERT_EQ(dos::ReadFile(h, buf, 3, got), 0);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  ASSERT_EQ(dos::SeekFile(h, -2, dos::Origin::kCurrent, pos), 0);
  EXPECT_EQ(pos, 5u);
  ASSERT_EQ(dos::SeekFile(h, -1, dos::Origin::kEnd, pos), 0);
  EXPECT_EQ(pos, 9u);
  ASSERT_EQ(dos::ReadFile(h, buf, 16, got), 0);  // short at the end: no failure
  EXPECT_EQ(got, 1u);
  ASSERT_EQ(dos::ReadFile(h, buf, 16, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos::SeekFile(h, -20, dos::Origin::kCurrent, pos), 25);
  EXPECT_EQ(dos::SeekFile(h, -1, dos::Origin::kStart, pos), 25);
  EXPECT_EQ(dos::SeekFile(h, 0x100000000ll, dos::Origin::kStart, pos), 25);

  ASSERT_EQ(dos::SeekFile(h, 20, dos::Origin::kStart, pos), 0);  // past the end
  ASSERT_EQ(dos::WriteFile(h, "Z", 1), 0);
  uint32_t size = 0;
  ASSERT_EQ(dos::FileSize(h, size), 0);
  EXPECT_EQ(size, 21u);
  ASSERT_EQ(dos::TruncateFile(h, 3), 0);
  ASSERT_EQ(dos::FileSize(h, size), 0);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(dos::TruncateFile(h, 6), 0);  // extends with zeros
  EXPECT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(Get("data.bin"), std::string("012\0\0\0", 6));
}

// Each handle has its own position; a seek that fails leaves it where it was;
// a seek from the end sees what another program appended since.
TEST_F(FileTest, PositionsBelongToTheirHandle) {
  Put("log.txt", "0123456789");
  dos::Handle a = dos::kNoHandle, b = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\LOG.TXT", dos::kOpenReadWrite, a), 0);
  ASSERT_EQ(dos::OpenFile("C:\\LOG.TXT", dos::kOpenRead, b), 0);
  uint32_t pos = 0, got = 0;
  char buf[16] = {};
  ASSERT_EQ(dos::SeekFile(a, 6, dos::Origin::kStart, pos), 0);
  ASSERT_EQ(dos::ReadFile(b, buf, 2, got), 0);
  EXPECT_EQ(std::string(buf, got), "01");
  ASSERT_EQ(dos::ReadFile(a, buf, 2, got), 0);
  EXPECT_EQ(std::string(buf, got), "67");

  struct Case {
    int64_t offset;
    dos::Origin origin;
  } refused[] = {
      {-9, dos::Origin::kCurrent},
      {0x100000000ll, dos::Origin::kCurrent},
      {-11, dos::Origin::kEnd},
      {0xFFFFFFFFll, dos::Origin::kEnd},
      {INT64_MAX, dos::Origin::kCurrent},
      {INT64_MIN, dos::Origin::kEnd},
      {0x100000000ll, dos::Origin::kStart},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.offset);
    pos = 77;
    EXPECT_EQ(dos::SeekFile(a, c.offset, c.origin, pos), 25);
    EXPECT_EQ(pos, 77u);
    ASSERT_EQ(dos::SeekFile(a, 0, dos::Origin::kCurrent, pos), 0);
    EXPECT_EQ(pos, 8u);
  }

  {
    std::ofstream other(Host("log.txt"), std::ios::binary | std::ios::app);
    other << "ab";
  }
  ASSERT_EQ(dos::SeekFile(a, 0, dos::Origin::kEnd, pos), 0);
  EXPECT_EQ(pos, 12u);
  ASSERT_EQ(dos::WriteFile(a, "XY", 2), 0);
  ASSERT_EQ(dos::ReadFile(b, buf, 16, got), 0);  // b reads on from 2
  EXPECT_EQ(std::string(buf, got), "23456789abXY");
  EXPECT_EQ(dos::CloseFile(a), 0);
  EXPECT_EQ(dos::CloseFile(b), 0);
  EXPECT_EQ(Get("log.txt"), "0123456789abXY");
}

// The size is asked anew each time (another program may have grown the
// file), and asking it moves no handle's position.
TEST_F(FileTest, FileSizeSeesGrowthAndMovesNoPosition) {
  Put("grow.bin", "0123456789");
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\GROW.BIN", dos::kOpenReadWrite, h), 0);
  uint32_t pos = 0, got = 0, size = 0;
  char buf[16] = {};
  ASSERT_EQ(dos::SeekFile(h, 3, dos::Origin::kStart, pos), 0);
  ASSERT_EQ(dos::FileSize(h, size), 0);
  EXPECT_EQ(size, 10u);
  {
    std::ofstream other(Host("grow.bin"), std::ios::binary | std::ios::app);
    other << "abc";
  }
  ASSERT_EQ(dos::FileSize(h, size), 0);
  EXPECT_EQ(size, 13u);
  ASSERT_EQ(dos::ReadFile(h, buf, 2, got), 0);  // still at 3
  EXPECT_EQ(std::string(buf, got), "34");
  ASSERT_EQ(dos::WriteFile(h, "W", 1), 0);  // at 5, not at the end
  ASSERT_EQ(dos::FileSize(h, size), 0);
  EXPECT_EQ(size, 13u);
  ASSERT_EQ(dos::SeekFile(h, 0, dos::Origin::kCurrent, pos), 0);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(dos::CloseFile(h), 0);
  EXPECT_EQ(Get("grow.bin"), "01234W6789abc");
}

// A pipe has no offsets: it is written and read in order.
TEST_F(FileTest, PipesAreReadAndWrittenInOrder) {
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\PIPE", dos::kOpenReadWrite, h), 0);  // O_RDWR: no wait
  ASSERT_EQ(dos::WriteFile(h, "abc", 3), 0);
  ASSERT_EQ(dos::WriteFile(h, "de", 2), 0);
  uint32_t size = 99;
  EXPECT_EQ(dos::FileSize(h, size), 0);  // a pipe has no end to seek to
  EXPECT_EQ(size, 0u);
  char buf[8] = {};
  uint32_t got = 0;
  ASSERT_EQ(dos::ReadFile(h, buf, 2, got), 0);
  EXPECT_EQ(std::string(buf, got), "ab");
  ASSERT_EQ(dos::ReadFile(h, buf, 8, got), 0);
  EXPECT_EQ(std::string(buf, got), "cde");
  EXPECT_EQ(dos::CloseFile(h), 0);
}

TEST_F(FileTest, AccessModesAndHandles) {
  Put("a.txt", "abc");
  dos::Handle r = dos::kNoHandle, w = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\A.TXT", 0x40, r), 0);  // read only, deny none
  EXPECT_EQ(dos::WriteFile(r, "x", 1), 5);
  EXPECT_EQ(dos::TruncateFile(r, 0), 5);
  EXPECT_EQ(dos::LockRegion(r, 0, 1), 5);
  ASSERT_EQ(dos::OpenFile("C:\\A.TXT", 0x41, w), 0);  // write only
  char buf[4];
  uint32_t got = 7;
  EXPECT_EQ(dos::ReadFile(w, buf, 1, got), 5);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos::CloseFile(w), 0);
  EXPECT_EQ(dos::CloseFile(r), 0);
  EXPECT_EQ(Get("a.txt"), "abc");

  // A closed or never opened handle.
  EXPECT_EQ(dos::CloseFile(r), 6);
  EXPECT_EQ(dos::ReadFile(r, buf, 1, got), 6);
  EXPECT_EQ(dos::WriteFile(12345, "x", 1), 6);
  uint32_t pos;
  EXPECT_EQ(dos::SeekFile(dos::kNoHandle, 0, dos::Origin::kStart, pos), 6);
  EXPECT_EQ(dos::FileSize(dos::kNoHandle, pos), 6);
  EXPECT_EQ(dos::LockRegion(dos::kNoHandle, 0, 1), 6);

  EXPECT_EQ(dos::OpenFile("C:\\A.TXT", 0x43, r), 12);  // no such access code
  Dir("sub");
  EXPECT_EQ(dos::OpenFile("C:\\SUB", dos::kOpenRead, r), 5);
  EXPECT_EQ(dos::CreateFile("C:\\SUB", r), 5);
  EXPECT_EQ(dos::OpenFile("C:\\SUB\\", dos::kOpenRead, r), 5);
  EXPECT_EQ(dos::OpenFile("", dos::kOpenRead, r), 2);
}

// An open that may write tries the spellings with opens of its own: it
// finds the file the lookup finds, answers what the lookup answers, and
// asks no more of the file system than the lookup and the open did.
TEST_F(FileTest, AnOpenForWritingFindsWhatTheLookupFinds) {
  Dir("Mail/dir.msg");
  Dir("Echo");
  Put("Mail/twin.msg", "lower twin");
  Put("Mail/TWIN.MSG", "upper twin");
  Put("Mail/ONLY.MSG", "only upper");
  Put("Mail/dangle.msg", "lower, behind a dangling upper");
  Put("target.txt", "linked");
  Put("Echo/net.jdt", "in a directory spelled otherwise");
  ASSERT_EQ(symlink("../target.txt", Host("Mail/link.msg").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("Mail/DANGLE.MSG").c_str()), 0);
  struct Case {
    const char* name;
    uint16_t code;
    const char* content;
  } cases[] = {
      {"C:\\Mail\\TWIN.MSG", 0, "upper twin"},  // the exact spelling first
      {"C:\\Mail\\Twin.Msg", 0, "lower twin"},  // then lower, then upper
      {"C:\\Mail\\only.msg", 0, "only upper"},
      {"C:\\Mail\\LINK.MSG", 0, "linked"},  // a link is followed
      {"C:\\Mail\\DANGLE.MSG", 2, ""},      // ... and may lead nowhere
      {"C:\\Mail\\DIR.MSG", 5, ""},         // a directory is no file
      {"C:\\ECHO\\NET.JDT", 0, "in a directory spelled otherwise"},
      {"C:\\Mail\\none.msg", 2, ""},
      {"C:\\NOPE\\none.msg", 3, ""},
  };
  for (const Case& c : cases) {
    for (uint8_t mode : {dos::kOpenReadWrite, dos::kOpenWrite}) {
      SCOPED_TRACE(::testing::Message() << c.name << " mode " << int(mode));
      dos::Handle h = dos::kNoHandle;
      ASSERT_EQ(dos::OpenFile(c.name, mode, h), c.code);
      if (c.code != 0) {
        EXPECT_EQ(h, dos::kNoHandle);
        continue;
      }
      // Which file is open: the one the lookup names.
      struct stat opened {};
      struct stat looked_up {};
      ASSERT_EQ(fstat(h, &opened), 0);
      ASSERT_EQ(stat(dos::HostPath(c.name).c_str(), &looked_up), 0);
      EXPECT_EQ(opened.st_ino, looked_up.st_ino);
      if (mode == dos::kOpenReadWrite) {
        char buf[64] = {};
        uint32_t got = 0;
        ASSERT_EQ(dos::ReadFile(h, buf, sizeof buf, got), 0);
        EXPECT_EQ(std::string(buf, got), c.content);
      }
      EXPECT_EQ(dos::CloseFile(h), 0);
    }
  }
  EXPECT_EQ(Get("Mail/TWIN.MSG"), "upper twin");  // nothing written, nothing made
  EXPECT_EQ(List("Mail"),
            (std::vector<std::string>{"DANGLE.MSG", "ONLY.MSG", "TWIN.MSG", "dangle.msg", "dir.msg",
                                      "link.msg", "twin.msg"}));

  struct Calls {
    const char* name;
    uint64_t calls;
  } counts[] = {
      {"C:\\Mail\\twin.msg", 1},  // the open alone
      {"C:\\Mail\\only.msg", 2},  // a miss, then the open
      {"C:\\Mail\\none.msg", 3},  // two misses and the directory: as the lookup
  };
  for (const Calls& c : counts) {
    SCOPED_TRACE(c.name);
    dos::ResetFileCallStats();
    dos::Handle h = dos::kNoHandle;
    (void)dos::OpenFile(c.name, dos::kOpenReadWrite, h);
    EXPECT_EQ(dos::CurrentFileCallStats().calls, c.calls);
    if (h != dos::kNoHandle) {
      EXPECT_EQ(dos::CloseFile(h), 0);
    }
  }
}

TEST_F(FileTest, CreateUniqueMakesFreshNames) {
  Dir("Temp");
  std::vector<std::string> names;
  for (const char* dir : {"C:\\TEMP", "C:\\TEMP\\", "C:/temp"}) {
    SCOPED_TRACE(dir);
    std::string full;
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::CreateUniqueFile(dir, full, h), 0);
    ASSERT_EQ(dos::WriteFile(h, "x", 1), 0);
    EXPECT_EQ(dos::CloseFile(h), 0);
    std::string dir_text = dir;
    ASSERT_GT(full.size(), dir_text.size());
    EXPECT_EQ(full.compare(0, dir_text.size(), dir_text), 0);
    std::string leaf = full.substr(full.find_last_of("\\/") + 1);
    EXPECT_EQ(leaf.size(), 8u);
    EXPECT_EQ(full.size(), dir_text.size() + 8 + (dir_text.back() == '\\' ? 0 : 1));
    EXPECT_EQ(Get("Temp/" + leaf), "x");
    dos::Handle again;
    ASSERT_EQ(dos::OpenFile(full, dos::kOpenRead, again), 0);  // the name finds it
    EXPECT_EQ(dos::CloseFile(again), 0);
    names.push_back(leaf);
  }
  EXPECT_EQ(List("Temp").size(), 3u);
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  std::string full;
  dos::Handle h;
  EXPECT_EQ(dos::CreateUniqueFile("C:\\NOPE", full, h), 3);
  EXPECT_EQ(full, "");
}

// The directory is tried in its exact spelling first and looked up only
// when that is not there; the lookup decides as it does for every name.
TEST_F(FileTest, CreateUniqueFindsTheDirectoryAsEveryLookupDoes) {
  Dir("Temp");
  Dir("mail");
  Put("MAIL", "a file under the upper spelling");
  Put("notes.txt", "");
  struct Case {
    const char* dir;
    uint16_t code;
    const char* made_in;
  } cases[] = {
      {"C:\\Temp", 0, "Temp"},  {"C:\\TEMP", 0, "Temp"},  {"C:\\MAIL", 0, "mail"},
      {"C:\\NOTES.TXT", 3, ""}, {"C:\\NOPE\\SUB", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::string full;
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::CreateUniqueFile(c.dir, full, h), c.code);
    if (c.code != 0) {
      EXPECT_EQ(h, dos::kNoHandle);
      continue;
    }
    EXPECT_EQ(dos::CloseFile(h), 0);
    EXPECT_TRUE(Exists(std::string(c.made_in) + "/" + full.substr(full.size() - 8)));
  }
  EXPECT_EQ(Get("MAIL"), "a file under the upper spelling");

  // In an existing exact directory a name costs one open.
  std::string full;
  dos::Handle h = dos::kNoHandle;
  dos::ResetFileCallStats();
  ASSERT_EQ(dos::CreateUniqueFile("C:\\Temp", full, h), 0);
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 1u);
  EXPECT_EQ(dos::CloseFile(h), 0);
}

// A full disk in tests: a file-size limit with SIGXFSZ ignored makes the
// kernel answer EFBIG, which must come back as 101, never as success.
TEST_F(FileTest, WriteBeyondTheFileSizeLimitAnswers101) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    dos::Handle h;
    if (dos::CreateFile("C:\\FULL.DAT", h) != 0) _exit(91);
    char block[64] = {};
    if (dos::WriteFile(h, block, 64) != 0) _exit(92);
    // Straddles the limit: 36 bytes go, then the kernel refuses.
    if (dos::WriteFile(h, block, 64) != 101) _exit(93);
    if (dos::WriteFile(h, block, 1) != 101) _exit(94);
    if (dos::TruncateFile(h, 1000) != 101) _exit(95);
    if (dos::CloseFile(h) != 0) _exit(96);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Get("full.dat").size(), 100u);
}

// Root may write anything, so the refusals are asked by a child that has
// become the unprivileged nobody account.
TEST_F(FileTest, CheckWriteAccessAnswersWhatThisUserMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  Dir("open");
  Put("ro.dat", "x");
  Put("rw.dat", "x");
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(Host("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(Host("ro.dat").c_str(), 0644), 0);
  ASSERT_EQ(chmod(Host("rw.dat").c_str(), 0666), 0);
  EXPECT_EQ(dos::CheckWriteAccess("C:\\RO.DAT"), 0);  // root

  struct Case {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"C:\\RO.DAT", 5},        {"C:\\RW.DAT", 0},           {"C:\\NEW.DAT", 5},
      {"C:\\OPEN\\NEW.DAT", 0}, {"C:\\GONE\\NEW.DAT", 3},    {"C:\\OPEN", 5},
      {"C:\\Open\\new.dat", 0}, {"C:\\OPEN\\..\\RO.DAT", 5},
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(90);
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (dos::CheckWriteAccess(cases[i].name) != cases[i].code) _exit(static_cast<int>(i + 1));
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int failed = WEXITSTATUS(status);
  EXPECT_EQ(failed, 0) << (failed >= 1 && failed <= static_cast<int>(std::size(cases))
                               ? cases[failed - 1].name
                               : "could not become nobody");
  EXPECT_EQ(List(""), (std::vector<std::string>{"open", "ro.dat", "rw.dat"}));  // nothing made
}

}  // namespace

}  // namespace dos
