#include "support/file_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/file_faults.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/temp_dir.h"

namespace support {

namespace {

using testkit::ReadHostFile;
using testkit::WriteHostFile;

// Descriptors this process has open, to show that a step leaks none.
size_t OpenDescriptors() {
  // The iterator holds a descriptor of its own while it walks, and that one is counted as well.
  // The number is therefore only good for comparing with another call, not as an exact count.
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++n;
  }
  return n;
}

// Every test works in a fresh temporary directory that is also the current
// directory and the root of every drive letter, so "C:\X" stays inside it.
class FileAccess : public ::testing::Test {
 protected:
  // The old directory is remembered before moving, because TearDown has to return there. The two
  // globals are reset so that no test starts with the open mode or the error code of the one
  // before it.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    old_cwd_ = dos::CurrentDirectory();
    ASSERT_EQ(dos::ChangeDirectory(dir_.path()), 0);
    dos::SetDriveRoot(dir_.path());
    dos::ClearFaults();
    FileOpenMode = 0x42;
    LastFileError = 0;
  }
  // Runs before dir_ is destroyed, so the process has left the temporary directory by the time it
  // goes away. The delay hook has to be dropped here because the hooks set by tests capture local
  // variables of the test body by reference.
  void TearDown() override {
    dos::ClearFaults();
    dos::SetDelayForTests(nullptr);
    dos::SetDriveRoot("");
    ASSERT_EQ(dos::ChangeDirectory(old_cwd_), 0);
  }
  std::string Host(const std::string& name) const { return dir_ / name; }

  testkit::TempDir dir_;
  std::string old_cwd_;
};

TEST(AdjustTrailingBackslash, Table) {
  // With want true, separators go in pairs before one is added if needed. Three backslashes lose
  // one pair and keep the third; two lose both and get a new one. A pair may be mixed, as in "\/",
  // and a single trailing "/" stays as it is.
  struct Case {
    std::string path;
    bool want;
    std::string out;
  } cases[] = {
      {"MAIL\\\\\\", false, "MAIL"},
      {"MAIL\\\\\\", true, "MAIL\\"},
      {"MAIL\\\\", true, "MAIL\\"},
      {"MAIL\\\\\\\\", true, "MAIL\\"},
      {"C:", true, "C:\\"},
      {"C:\\", false, "C:"},
      {"", true, "\\"},
      {"", false, ""},
      {"MAIL", false, "MAIL"},
      {"MAIL", true, "MAIL\\"},
      {"/bbs/mail/", true, "/bbs/mail/"},
      {"/bbs/mail//", false, "/bbs/mail"},
      {"/bbs/mail", true, "/bbs/mail\\"},
      {"\\/", true, "\\"},
      {"\\", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.path + "' " + (c.want ? "true" : "false"));
    EXPECT_EQ(AdjustTrailingBackslash(c.path, c.want), c.out);
  }
}

TEST_F(FileAccess, ExistenceTests) {
  WriteHostFile(Host("plain.txt"), "12345");
  WriteHostFile(Host("empty.dat"), "");
  // A dot name and a file without write permission must still pass as plain files; mask 0x23
  // admits hidden and read-only entries.
  WriteHostFile(Host(".hidden"), "x");
  WriteHostFile(Host("locked.txt"), "x");
  std::filesystem::permissions(Host("locked.txt"), std::filesystem::perms::owner_read);
  std::filesystem::create_directory(Host("sub"));
  // A size of -2 marks directories, whose size is not compared. "SUB\" differs from "SUB" only in
  // PathExists, which searches for the name as given, while DirExists strips the trailing
  // separator first.
  struct Case {
    std::string name;
    bool path, file, dir;
    int32_t size;
  } cases[] = {
      {"plain.txt", true, true, false, 5},      {"PLAIN.TXT", true, true, false, 5},
      {"empty.dat", true, true, false, 0},      {".hidden", true, true, false, 1},
      {"locked.txt", true, true, false, 1},     {"sub", true, false, true, -2},
      {"SUB\\", false, false, true, -2},        {"C:\\SUB", true, false, true, -2},
      {"missing.txt", false, false, false, -1}, {"nodir\\plain.txt", false, false, false, -1},
      {"C:\\plain.txt", true, true, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathExists(c.name), c.path);
    EXPECT_EQ(FileExists(c.name), c.file);
    EXPECT_EQ(DirExists(c.name), c.dir);
    if (c.size != -2) {
      EXPECT_EQ(FileSizeOf(c.name), c.size);
    }
  }
}

TEST_F(FileAccess, DirExistsOnDrivesChangesThereAndBack) {
  const std::string here = dos::CurrentDirectory();
  std::filesystem::create_directory(Host("sub"));
  // The test starts from a subdirectory because the drive root is the temporary directory itself.
  // From there, a DirExists that forgot to move back would go unnoticed.
  ASSERT_EQ(dos::ChangeDirectory("sub"), 0);
  const std::string in_sub = dos::CurrentDirectory();
  for (const std::string drive : {"C:", "C:\\", "c:\\\\", "D:"}) {
    SCOPED_TRACE(drive);
    EXPECT_TRUE(DirExists(drive));
    EXPECT_EQ(dos::CurrentDirectory(), in_sub);
  }
  // Stripping the separator from "/" leaves an empty text, which DirExists takes as the host root
  // and tests by changing to it.
  EXPECT_TRUE(DirExists("/"));
  EXPECT_EQ(dos::CurrentDirectory(), in_sub);
  // A drive whose root is missing does not exist.
  dos::SetDriveRoot(Host("no-such-root"));
  // The bare drive has no entry to search for, so the answer comes from the failed directory
  // change alone.
  EXPECT_FALSE(DirExists("C:"));
  EXPECT_FALSE(DirExists("C:\\"));
  EXPECT_EQ(dos::CurrentDirectory(), in_sub);
  dos::SetDriveRoot(dir_.path());
  ASSERT_EQ(dos::ChangeDirectory(here), 0);
}

TEST_F(FileAccess, CreateDirPathMakesEveryLevelFromTheTop) {
  // For "C:\ONE\TWO\THREE\" the last separator is dropped, the one after the colon is skipped, and
  // then C:\ONE, C:\ONE\TWO and the whole path are made in that order. The other two paths cover
  // relative names with either separator.
  for (const std::string path : {"C:\\ONE\\TWO\\THREE\\", "rel/a/b/c", "x\\y\\z"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(DirExists(path));
    EXPECT_TRUE(CreateDirPath(path));
    EXPECT_TRUE(DirExists(path));
    // Made again: nothing changes, the answer stays true.
    auto before = testkit::ListHostDir(dir_.path());
    EXPECT_TRUE(CreateDirPath(path));
    EXPECT_EQ(testkit::ListHostDir(dir_.path()), before);
  }
  // DOS-style names are made in lower case.
  EXPECT_TRUE(std::filesystem::is_directory(Host("one/two/three")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("rel/a/b/c")));
}

TEST_F(FileAccess, CreateDirPathThroughAFileFails) {
  WriteHostFile(Host("blocker"), "x");
  // CreateDirPath ignores what each MakeDirectory answers, so the failure shows only in its
  // closing DirExists. For "blocker" alone an entry is found, but it lacks the directory
  // attribute.
  EXPECT_FALSE(CreateDirPath("blocker\\sub"));
  EXPECT_FALSE(CreateDirPath("blocker"));
  EXPECT_EQ(ReadHostFile(Host("blocker")), "x");
}

TEST_F(FileAccess, MakeTempFileNameNamesAFreeFileAndLeavesNone) {
  std::filesystem::create_directory(Host("work"));
  for (const std::string dir : {"work", "work\\", "work/", "C:\\WORK"}) {
    SCOPED_TRACE(dir);
    std::string name = MakeTempFileName(dir);
    ASSERT_FALSE(name.empty());
    // A separator is expected only where the caller gave none, and a given "/" must be kept, not
    // turned into a backslash.
    std::string expected_prefix = dir;
    if (expected_prefix.back() != '\\' && expected_prefix.back() != '/') expected_prefix += '\\';
    EXPECT_EQ(name.substr(0, expected_prefix.size()), expected_prefix);
    // The unique part is eight characters with no extension.
    EXPECT_EQ(name.size(), expected_prefix.size() + 8);
    EXPECT_FALSE(FileExists(name));
    // The name is free: a new file can be made under it.
    EXPECT_EQ(WriteFileHead(name, "ab", 2), 0);
    EXPECT_TRUE(FileExists(name));
  }
  // All four spellings name the same directory, and each pass wrote one file there under its new
  // name. A temporary file left behind, or a name handed out twice, would change this count.
  EXPECT_EQ(testkit::ListHostDir(Host("work")).size(), 4u);
  EXPECT_EQ(MakeTempFileName("missing"), "");
  EXPECT_EQ(MakeTempFileName("missing\\deeper\\"), "");
}

TEST_F(FileAccess, MakeTempFileNameFailsWhenTheFileCannotGoAgain) {
  std::filesystem::create_directory(Host("work"));
  // The rule hits the close, not the delete. MakeTempFileName deletes the file all the same but
  // returns a name only when both steps succeeded, so the answer is empty and so is the directory.
  dos::ArmFault({dos::FileCall::kClose, "*", 1, 6, false});
  EXPECT_EQ(MakeTempFileName("work"), "");
  // Nothing is left behind even so.
  EXPECT_TRUE(testkit::ListHostDir(Host("work")).empty());
}

TEST_F(FileAccess, ReadFileAt) {
  WriteHostFile(Host("data.bin"), "0123456789");
  struct Case {
    const char* name;
    uint16_t count;
    uint32_t position;
    uint16_t code;
    std::string buffer;  // the 6 bytes of the buffer afterwards
  } cases[] = {
      {"data.bin", 4, 0, 0, "0123.."},       {"DATA.BIN", 4, 3, 0, "3456.."},
      {"data.bin", 6, 7, 0, "789..."},   // shorter: the rest keeps its bytes
      {"data.bin", 4, 10, 0, "......"},  // at the end
      {"data.bin", 4, 20, 0, "......"},  // past the end
      {"missing.bin", 4, 0, 8888, "......"}, {"nodir\\data.bin", 4, 0, 8888, "......"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.position));
    char buffer[6];
    std::memset(buffer, '.', sizeof buffer);
    // Set to the other mode before each call, so the check below proves that ReadFileAt switches
    // to read only even when the file is missing and nothing gets opened.
    FileOpenMode = 0x42;
    EXPECT_EQ(ReadFileAt(c.name, buffer, c.count, c.position), c.code);
    // The dots show which bytes were left alone. Reading 6 bytes at position 7 of a 10-byte file
    // fills three and still answers 0, so a caller cannot learn from the code that the read was
    // short.
    EXPECT_EQ(std::string(buffer, 6), c.buffer);
    EXPECT_EQ(FileOpenMode, 0x40);
  }
  char head[3] = {};
  EXPECT_EQ(ReadFileHead("data.bin", head, 3), 0);
  EXPECT_EQ(std::string(head, 3), "012");
}

TEST_F(FileAccess, WriteFileAt) {
  // Count 0 on a missing file makes an empty one ...
  EXPECT_EQ(WriteFileHead("new.dat", nullptr, 0), 0);
  EXPECT_TRUE(testkit::HostFileExists(Host("new.dat")));
  EXPECT_EQ(ReadHostFile(Host("new.dat")), "");
  EXPECT_EQ(FileOpenMode, 0x42);
  // ... and on an existing one changes nothing.
  WriteHostFile(Host("old.dat"), "keep me");
  EXPECT_EQ(WriteFileHead("OLD.DAT", nullptr, 0), 0);
  EXPECT_EQ(ReadHostFile(Host("old.dat")), "keep me");
  // Into the middle: the rest stays.
  EXPECT_EQ(WriteFileAt("old.dat", "EE", 2, 1), 0);
  EXPECT_EQ(ReadHostFile(Host("old.dat")), "kEEp me");
  // Past the end: the file grows, the gap reads as zeros.
  EXPECT_EQ(WriteFileAt("old.dat", "!", 1, 10), 0);
  EXPECT_EQ(ReadHostFile(Host("old.dat")), std::string("kEEp me\0\0\0!", 11));
  // A missing file is made, in lower case for a DOS-style name.
  EXPECT_EQ(WriteFileAt("MADE.DAT", "xyz", 3, 2), 0);
  EXPECT_EQ(ReadHostFile(Host("made.dat")), std::string("\0\0xyz", 5));
  // A missing directory is no file.
  EXPECT_EQ(WriteFileHead("nodir\\x.dat", "a", 1), 3);
}

TEST_F(FileAccess, WholeFileStepsReportTheFailingStep) {
  WriteHostFile(Host("data.bin"), "0123456789");
  const size_t descriptors = OpenDescriptors();
  char buffer[4];
  // Reading with a failing open gives 2 and not 8888, since the existence test is a directory
  // search that the open rule does not touch. The row with open code 5 answers only after all 150
  // attempts were refused. A failing close counts as the failure of the whole step.
  struct Case {
    dos::FileCall call;
    uint16_t code;
    bool reading;
  } cases[] = {
      {dos::FileCall::kOpen, 2, true},     {dos::FileCall::kSeek, 25, true},
      {dos::FileCall::kRead, 100, true},   {dos::FileCall::kClose, 6, true},
      {dos::FileCall::kOpen, 5, false},    {dos::FileCall::kSeek, 25, false},
      {dos::FileCall::kWrite, 101, false}, {dos::FileCall::kClose, 101, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + (c.reading ? " read" : " write"));
    dos::ClearFaults();
    dos::ArmFault({c.call, "DATA.BIN", 1, c.code, true});
    uint16_t code =
        c.reading ? ReadFileAt("data.bin", buffer, 4, 2) : WriteFileAt("data.bin", "abcd", 4, 2);
    EXPECT_EQ(code, c.code);
    dos::ClearFaults();
    // Whatever failed, the step did not leave its file open.
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(FileAccess, ExtendFileWithZerosWritesIn8000ByteSteps) {
  // Full blocks are written while more than 8000 bytes are missing, then one write brings the
  // rest. So 16000 takes two writes and 16001 takes three. From 100 bytes, 8100 needs a single
  // write of 8000, while 8101 needs a second one for the last byte.
  struct Case {
    uint32_t size;
    std::string before;  // "" = missing
    uint32_t after;
    int writes;
  } cases[] = {
      {20000, "", 20000, 3},  // 8000, 8000, 4000
      {16000, "", 16000, 2},
      {16001, "", 16001, 3},
      {5000, std::string(100, 'a'), 5000, 1},
      {8100, std::string(100, 'a'), 8100, 1},
      {8101, std::string(100, 'a'), 8101, 2},
      {50, std::string(100, 'a'), 100, 0},  // longer already: unchanged
      {100, std::string(100, 'a'), 100, 0},
      {0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " from " + std::to_string(c.before.size()));
    // Each row starts afresh: an empty before means a missing file, so the one grown by the
    // previous row has to go.
    std::filesystem::remove(Host("grow.dat"));
    if (!c.before.empty()) WriteHostFile(Host("grow.dat"), c.before);
    // Counts the writes: a rule that never fires still counts its calls,
    // so arm one that would fail the write after the expected last.
    dos::ClearFaults();
    dos::ArmFault({dos::FileCall::kWrite, "grow.dat", c.writes + 1, 101, false});
    dos::ResetFileCallStats();
    EXPECT_EQ(ExtendFileWithZeros("GROW.DAT", c.size), 0);
    EXPECT_EQ(dos::FaultsFired(), 0);
    // The rule above catches only a write too many; this total catches missing or oversized ones.
    // Growing 100 bytes to 5000 must write exactly 4900.
    EXPECT_EQ(dos::CurrentFileCallStats().bytes_written, c.after - c.before.size());
    std::string bytes = ReadHostFile(Host("grow.dat"));
    ASSERT_EQ(bytes.size(), c.after);
    EXPECT_EQ(bytes.substr(0, c.before.size()), c.before);
    // The search starts at the old end of the file, so it covers just the added bytes. When
    // nothing was added it starts at the end of the text and finds nothing, which passes too.
    EXPECT_EQ(bytes.find_first_not_of('\0', c.before.size()), std::string::npos);
  }
}

TEST_F(FileAccess, ExtendFileWithZerosStopsAtTheFailingWrite) {
  // The third write fails: the first two are whole 8000-byte blocks.
  dos::ArmFault({dos::FileCall::kWrite, "grow.dat", 3, 101, false});
  EXPECT_EQ(ExtendFileWithZeros("grow.dat", 20000), 101);
  EXPECT_EQ(dos::FaultsFired(), 1);
  EXPECT_EQ(ReadHostFile(Host("grow.dat")).size(), 16000u);
  dos::ClearFaults();
  // The second write fails: the first was 8000 bytes, and no further write
  // is tried after the failure.
  std::filesystem::remove(Host("grow.dat"));
  dos::ArmFault({dos::FileCall::kWrite, "grow.dat", 2, 101, true});
  EXPECT_EQ(ExtendFileWithZeros("grow.dat", 20000), 101);
  // The rule stays armed, so a second try would raise this count. Code 101 is not repeated inside
  // WriteBlockRetry, and the extending loop ends on the first code that is not 0.
  EXPECT_EQ(dos::FaultsFired(), 1);
  EXPECT_EQ(ReadHostFile(Host("grow.dat")).size(), 8000u);
}

TEST_F(FileAccess, AccessDeniedIsRetriedOtherFailuresAreNot) {
  WriteHostFile(Host("data.bin"), "0123456789");
  // The last column is how often the rule fires, which is the number of failed attempts. A lasting
  // 5 uses up all 150, a single 5 is followed by a successful second attempt, and another code
  // ends the loop at once.
  struct Case {
    dos::FileCall call;
    uint16_t code;
    bool persistent;
    bool ok;
    int fired;
  } cases[] = {
      {dos::FileCall::kOpen, 5, true, false, 150},  {dos::FileCall::kOpen, 5, false, true, 1},
      {dos::FileCall::kOpen, 4, true, false, 1},    {dos::FileCall::kRead, 5, true, false, 150},
      {dos::FileCall::kRead, 5, false, true, 1},    {dos::FileCall::kRead, 100, true, false, 1},
      {dos::FileCall::kWrite, 5, true, false, 150}, {dos::FileCall::kWrite, 5, false, true, 1},
      {dos::FileCall::kWrite, 101, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " code " + std::to_string(c.code) +
                 (c.persistent ? " always" : " once"));
    BinaryFile file;
    ASSERT_TRUE(AssignFileName(file, "data.bin"));
    FileOpenMode = 0x42;
    dos::ClearFaults();
    if (c.call == dos::FileCall::kOpen)
      dos::ArmFault({c.call, "data.bin", 1, c.code, c.persistent});
    // With records of 2 bytes, the count of 2 used below moves 4 bytes, which matches the buffer
    // and "wxyz".
    bool opened = OpenFileRetry(file, 2);
    if (c.call != dos::FileCall::kOpen) {
      ASSERT_TRUE(opened);
      dos::ArmFault({c.call, "data.bin", 1, c.code, c.persistent});
      char buffer[4] = {};
      // Starts at a value no read here can give, so a failed read proves that it sets got to 0
      // itself.
      uint16_t got = 99;
      bool ok = c.call == dos::FileCall::kRead ? ReadBlockRetry(file, buffer, 2, got)
                                               : WriteBlockRetry(file, "wxyz", 2);
      EXPECT_EQ(ok, c.ok);
      if (c.call == dos::FileCall::kRead) {
        EXPECT_EQ(got, c.ok ? 2 : 0);
      }
    } else {
      EXPECT_EQ(opened, c.ok);
      EXPECT_EQ(file.open, c.ok);
    }
    // The last attempt decides: after one refusal and one success the code is 0, not 5.
    EXPECT_EQ(LastFileError, c.ok ? 0 : c.code);
    EXPECT_EQ(dos::FaultsFired(), c.fired);
    dos::ClearFaults();
    // Where the open failed there is nothing to close, and CloseBinaryFile answers 0 for that too.
    EXPECT_EQ(CloseBinaryFile(file), 0);
  }
}

TEST_F(FileAccess, RecordsCountPositionsAndReads) {
  WriteHostFile(Host("recs.bin"), "AAAABBBBCCCCDD");
  BinaryFile file;
  ASSERT_TRUE(AssignFileName(file, "recs.bin"));
  FileOpenMode = 0x40;
  ASSERT_TRUE(OpenFileRetry(file, 4));
  // Positions are in records, so 1 means byte 4. The read then asks for 12 bytes and gets the
  // remaining 10, and 10 / 4 gives 2 whole records.
  ASSERT_TRUE(SeekFile(file, 1));
  char buffer[16] = {};
  uint16_t got = 0;
  ASSERT_TRUE(ReadBlockRetry(file, buffer, 3, got));
  EXPECT_EQ(got, 2);  // "BBBB", "CCCC"; the broken "DD" is no whole record
  // The bytes of the broken record still land in the buffer although got leaves them out. A caller
  // must not use anything past got records.
  EXPECT_EQ(std::string(buffer, 10), "BBBBCCCCDD");
  // Read only: writing is refused.
  EXPECT_FALSE(WriteBlockRetry(file, "zzzz", 1));
  EXPECT_EQ(LastFileError, 5);
  EXPECT_EQ(CloseBinaryFile(file), 0);
  EXPECT_EQ(CloseBinaryFile(file), 0);  // closing twice is harmless
  EXPECT_FALSE(ReadBlockRetry(file, buffer, 1, got));
  EXPECT_EQ(LastFileError, 103);
  EXPECT_FALSE(WriteBlockRetry(file, buffer, 1));
  EXPECT_EQ(LastFileError, 103);
  // LastFileError is not checked here because SeekFile does not set it.
  EXPECT_FALSE(SeekFile(file, 0));
}

TEST_F(FileAccess, OpenAndCreateNeedABoundName) {
  BinaryFile file;
  EXPECT_FALSE(OpenFileRetry(file, 1));
  EXPECT_EQ(LastFileError, 102);
  EXPECT_FALSE(CreateFileRetry(file, 1));
  EXPECT_EQ(LastFileError, 102);
  ASSERT_TRUE(AssignFileName(file, "missing.bin"));
  EXPECT_FALSE(OpenFileRetry(file, 1));
  EXPECT_EQ(LastFileError, 2);
  // Create truncates what is there.
  WriteHostFile(Host("missing.bin"), "old contents");
  // A failed open leaves the name bound, so the same file variable can go on to create it without
  // another AssignFileName.
  ASSERT_TRUE(CreateFileRetry(file, 1));
  EXPECT_TRUE(WriteBlockRetry(file, "new", 3));
  EXPECT_EQ(CloseBinaryFile(file), 0);
  EXPECT_EQ(ReadHostFile(Host("missing.bin")), "new");
}

TEST_F(FileAccess, LongNamesAreKeptWhole) {
  // Far beyond 79 characters: the name must not be cut to another file.
  std::string dir(100, 'd');
  // The whole name has 225 characters: 100 for the directory, 1 separator, 120 and the 4 of
  // ".dat". That is long, yet within the limit of 255.
  std::string name = dir + "\\" + std::string(120, 'n') + ".dat";
  std::string cut = name.substr(0, 79);
  // The write step creates a missing file but no directories, so this has to come first.
  ASSERT_TRUE(CreateDirPath(dir));
  BinaryFile file;
  ASSERT_TRUE(AssignFileName(file, name));
  EXPECT_EQ(file.name, name);
  EXPECT_EQ(WriteFileHead(name, "long", 4), 0);
  char buffer[4] = {};
  EXPECT_EQ(ReadFileHead(name, buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "long");
  // The listing shows the name as the disk has it. Reading the text back would not be enough,
  // since a name cut the same way on both calls would match itself.
  EXPECT_EQ(testkit::ListHostDir(Host(dir)),
            (std::vector<std::string>{std::string(120, 'n') + ".dat"}));

  std::string full(255, 'f');
  EXPECT_TRUE(AssignFileName(file, full));
  EXPECT_EQ(file.name, full);
  // Beyond what a text holds: refused, never cut.
  EXPECT_FALSE(AssignFileName(file, full + "g"));
  EXPECT_EQ(LastFileError, 3);
  EXPECT_FALSE(file.bound);
  // The refusal also dropped the earlier 255-character name, so a caller that overlooks it gets
  // 102 and does not open the previous file.
  EXPECT_FALSE(OpenFileRetry(file, 1));
  EXPECT_EQ(LastFileError, 102);
}

TEST_F(FileAccess, LocksConflictBetweenFilesAndSurviveOtherCloses) {
  WriteHostFile(Host("base.jhr"), "header");
  BinaryFile a, b;
  FileOpenMode = 0x42;
  ASSERT_TRUE(AssignFileName(a, "BASE.JHR"));
  ASSERT_TRUE(OpenFileRetry(a, 1));
  ASSERT_TRUE(AssignFileName(b, "base.jhr"));
  ASSERT_TRUE(OpenFileRetry(b, 1));
  EXPECT_EQ(LockRange(a, 0, 1), 0);
  // Both opens belong to this process, so locks must be held per open file. Classic POSIX record
  // locks belong to the process: this second lock would be granted, and closing any descriptor of
  // the file would drop the first.
  EXPECT_EQ(LockRange(b, 0, 1), 33);
  EXPECT_EQ(LockRange(b, 1, 5), 0);  // other bytes are free
  EXPECT_EQ(UnlockRange(b, 1, 5), 0);
  // The whole-file steps open and close descriptors of their own on the
  // locked file; the lock stays.
  char buffer[6];
  EXPECT_EQ(ReadFileHead("base.jhr", buffer, 6), 0);
  // Writing to the locked byte succeeds. A lock stops only those who ask for a lock themselves, so
  // all writers of a shared file have to take it first.
  EXPECT_EQ(WriteFileAt("base.jhr", "H", 1, 0), 0);
  EXPECT_EQ(LockRange(b, 0, 1), 33);
  EXPECT_EQ(UnlockRange(a, 0, 1), 0);
  EXPECT_EQ(LockRange(b, 0, 1), 0);
  EXPECT_EQ(UnlockRange(b, 0, 1), 0);
  EXPECT_EQ(CloseBinaryFile(a), 0);
  EXPECT_EQ(CloseBinaryFile(b), 0);
  // The handle is gone after the close, so both calls answer 103 without asking the platform.
  EXPECT_EQ(LockRange(a, 0, 1), 103);
  EXPECT_EQ(UnlockRange(a, 0, 1), 103);
}

TEST_F(FileAccess, LockWithoutSharingSupportCountsAsGranted) {
  WriteHostFile(Host("base.sqd"), "x");
  BinaryFile file;
  ASSERT_TRUE(AssignFileName(file, "base.sqd"));
  ASSERT_TRUE(OpenFileRetry(file, 1));
  dos::ArmFault({dos::FileCall::kLock, "*.SQD", 1, 1, true});
  EXPECT_EQ(LockRange(file, 0, 1), 0);
  EXPECT_EQ(UnlockRange(file, 0, 1), 0);
  int delays = 0;
  dos::SetDelayForTests([&delays](uint32_t) { ++delays; });
  // LockRange already turns the 1 into 0, so the retry loop sees a granted lock on its first
  // attempt and never pauses.
  EXPECT_EQ(LockRangeRetry(file, 0, 1), 0);
  EXPECT_EQ(delays, 0);
  dos::ClearFaults();
  EXPECT_EQ(CloseBinaryFile(file), 0);
}

// A child process holds byte 0 of the file from before the parent tries
// until the parent has finished.
TEST_F(FileAccess, LockRangeRetryGivesUpAfter150PausedAttempts) {
  WriteHostFile(Host("base.sqd"), "data");
  // The letter L is sent only once the lock is held. The parent waits for it below; without that
  // it could lock the byte first. The return values tell which step of the child failed.
  testkit::ChildProcess holder([](testkit::ChildProcess& self) {
    BinaryFile file;
    if (!AssignFileName(file, "base.sqd") || !OpenFileRetry(file, 1)) return 1;
    if (LockRange(file, 0, 1) != 0) return 2;
    self.SendToParent('L');
    self.ReadFromParent();  // until the parent is done
    return 0;
  });
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadFromChild(), 'L');

  BinaryFile file;
  ASSERT_TRUE(AssignFileName(file, "base.sqd"));
  FileOpenMode = 0x42;
  ASSERT_TRUE(OpenFileRetry(file, 1));
  std::vector<uint32_t> pauses;
  // The hook takes the place of the real pauses, so 150 pauses of 100 ms do not cost the test 15
  // seconds.
  dos::SetDelayForTests([&pauses](uint32_t ms) { pauses.push_back(ms); });
  // Rules count the attempts: the 150th is made (answered 33 by the rule
  // just as by the holder), a 151st is not.
  dos::ArmFault({dos::FileCall::kLock, "base.sqd", 150, 33, false});
  dos::ArmFault({dos::FileCall::kLock, "base.sqd", 151, 0, false});
  EXPECT_EQ(LockRangeRetry(file, 0, 1), 33);
  // There are as many pauses as attempts, not one fewer, because the loop also pauses after its
  // last refusal.
  EXPECT_EQ(pauses.size(), 150u);
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 100u), 150);
  // Only the rule for the 150th attempt has fired; a count of 2 would mean that a 151st was made.
  EXPECT_EQ(dos::FaultsFired(), 1);
  // The rule for attempt 151 is still waiting and would meet the next lock call, so it has to go
  // before the free bytes are tried.
  dos::ClearFaults();
  // Other bytes of the file are not held.
  EXPECT_EQ(LockRangeRetry(file, 1, 3), 0);
  EXPECT_EQ(pauses.size(), 150u);
  EXPECT_EQ(UnlockRange(file, 1, 3), 0);
  EXPECT_EQ(CloseBinaryFile(file), 0);
  EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(FileAccess, LockRangeRetryGetsTheLockOnceTheHolderLetsGo) {
  WriteHostFile(Host("base.jhr"), "data");
  BinaryFile held;
  FileOpenMode = 0x42;
  ASSERT_TRUE(AssignFileName(held, "base.jhr"));
  ASSERT_TRUE(OpenFileRetry(held, 1));
  ASSERT_EQ(LockRange(held, 0, 1), 0);

  // The waiter is another process. Its third pause asks this one to let
  // go and waits until it has; the attempt right after must get the lock.
  testkit::ChildProcess waiter([](testkit::ChildProcess& self) {
    BinaryFile file;
    if (!AssignFileName(file, "base.jhr") || !OpenFileRetry(file, 1)) return 1;
    int pauses = 0;
    // Attempts one to three are refused, each followed by a pause. The third pause blocks until
    // the parent has let go, so the fourth attempt is the one that gets the lock.
    dos::SetDelayForTests([&](uint32_t) {
      if (++pauses == 3) {
        self.SendToParent('R');
        self.ReadFromParent();
      }
    });
    uint16_t code = LockRangeRetry(file, 0, 1);
    // Exit value 11 means still locked, 12 any other lock code, and 20 a lock gained after the
    // wrong number of pauses.
    if (code != 0) return 10 + (code == 33 ? 1 : 2);
    return pauses == 3 ? 0 : 20;
  });
  ASSERT_TRUE(waiter.started());
  ASSERT_EQ(waiter.ReadFromChild(), 'R');
  // The unlock must come before the letter G. The other way round, the child could make its fourth
  // attempt while the byte is still held.
  EXPECT_EQ(UnlockRange(held, 0, 1), 0);
  ASSERT_TRUE(waiter.SendToChild('G'));
  EXPECT_EQ(waiter.Wait(), 0);
  EXPECT_EQ(CloseBinaryFile(held), 0);
}

TEST_F(FileAccess, LockRangeRetryWaitsInRealTimeForAnotherProcess) {
  // Real pauses: the holder lets go after a moment, well inside the 15
  // seconds the waiter is prepared to wait.
  WriteHostFile(Host("base.jhr"), "data");
  testkit::ChildProcess holder([](testkit::ChildProcess& self) {
    BinaryFile file;
    if (!AssignFileName(file, "base.jhr") || !OpenFileRetry(file, 1)) return 1;
    if (LockRange(file, 0, 1) != 0) return 2;
    self.SendToParent('L');
    if (self.ReadFromParent() != 'W') return 3;
    dos::DelayMs(300);
    if (UnlockRange(file, 0, 1) != 0) return 4;
    // The holder stays alive with its file open after unlocking, so the waiter gets the byte
    // through UnlockRange and not because the process ended.
    self.ReadFromParent();
    return 0;
  });
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadFromChild(), 'L');
  BinaryFile file;
  ASSERT_TRUE(AssignFileName(file, "base.jhr"));
  FileOpenMode = 0x42;
  ASSERT_TRUE(OpenFileRetry(file, 1));
  // The holder keeps the lock until it receives W, so this refusal does not depend on timing.
  EXPECT_EQ(LockRange(file, 0, 1), 33);
  ASSERT_TRUE(holder.SendToChild('W'));
  // No delay hook is set, so the pauses are real. The lock is freed about 300 ms after W, which
  // should take only a few attempts.
  EXPECT_EQ(LockRangeRetry(file, 0, 1), 0);
  EXPECT_EQ(CloseBinaryFile(file), 0);
  EXPECT_EQ(holder.Wait(), 0);
}

}  // namespace

}  // namespace support
