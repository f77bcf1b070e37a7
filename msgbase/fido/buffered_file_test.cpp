#include "msgbase/fido/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace msgbase {

namespace {

constexpr uint8_t kReadWrite = 0x42;
constexpr uint8_t kReadOnly = 0x40;

// Counts the window's trips to the disk; every other operation calls these
// through the virtual table, so the counts are the real ones.
class CountingFile : public BufferedFile {
 public:
  CountingFile() : BufferedFile(4000) {}
  bool FlushWindow() override {
    ++flushes;
    return BufferedFile::FlushWindow();
  }
  bool LoadWindow() override {
    ++loads;
    return BufferedFile::LoadWindow();
  }
  int flushes = 0;
  int loads = 0;
};

class BufferedFileTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::ClearFaults(); }

  bool WriteAt(BufferedFile& f, int32_t pos, const std::string& bytes) {
    return f.SeekBuffered(pos) &&
           f.WriteBuffered(bytes.data(), static_cast<uint16_t>(bytes.size()));
  }
  std::string ReadAt(BufferedFile& f, int32_t pos, uint16_t count, bool* ok = nullptr) {
    std::string out(count, '\0');
    uint16_t got = 0;
    bool done = f.SeekBuffered(pos) && f.ReadBuffered(out.data(), count, got);
    if (ok) *ok = done;
    out.resize(got);
    return out;
  }

  testkit::TempDir dir_;
  std::string name_ = dir_ / "data.bin";
};

TEST_F(BufferedFileTest, OpeningAMissingFileCreatesItEmpty) {
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  EXPECT_TRUE(testkit::HostFileExists(name_));
  EXPECT_EQ(f->BufferedLength(), 0);
  EXPECT_EQ(f->BufferedPosition(), 0);
  bool ok = false;
  EXPECT_EQ(ReadAt(*f, 0, 10, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(f->CloseBuffered());
}

TEST_F(BufferedFileTest, AShortFileReachesTheDiskInOneBlockWrite) {
  CountingFile f;
  ASSERT_TRUE(f.OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(WriteAt(f, 0, std::string(190, 'h')));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(WriteAt(f, 190 + i, std::string(1, char('0' + i))));
  EXPECT_EQ(testkit::ReadHostFile(name_), "");  // nothing on disk before the close
  // A second write of any kind to the file would fail and fail the close.
  dos::ArmFault({dos::FileCall::kWrite, "data.bin", 2, 101, true});
  dos::ResetFileCallStats();
  ASSERT_TRUE(f.CloseBuffered());
  EXPECT_EQ(dos::FaultsFired(), 0);
  EXPECT_EQ(dos::CurrentFileCallStats().bytes_written, 200u);
  EXPECT_EQ(f.flushes, 1);
  EXPECT_EQ(f.loads, 0);  // a new file: nothing to read first
  EXPECT_EQ(testkit::ReadHostFile(name_), std::string(190, 'h') + "0123456789");
}

TEST_F(BufferedFileTest, SingleBytesBeyondTheWindowArriveInOrder) {
  CountingFile f;
  ASSERT_TRUE(f.OpenBuffered(name_, kReadWrite));
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const char b = static_cast<char>('a' + i % 26);
    expected.push_back(b);
    ASSERT_TRUE(WriteAt(f, i, std::string(1, b)));
  }
  EXPECT_EQ(f.flushes, 1);  // when the write at 4000 left the window
  ASSERT_TRUE(f.CloseBuffered());
  EXPECT_EQ(f.flushes, 2);
  EXPECT_EQ(testkit::ReadHostFile(name_), expected);
}

TEST_F(BufferedFileTest, ReadsSeeItsOwnWritesBeforeTheClose) {
  testkit::WriteHostFile(name_, std::string(300, '.'));
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(WriteAt(*f, 100, "x"));
  EXPECT_EQ(ReadAt(*f, 100, 1), "x");
  EXPECT_EQ(testkit::ReadHostFile(name_)[100], '.');
  ASSERT_TRUE(f->CloseBuffered());
  EXPECT_EQ(testkit::ReadHostFile(name_)[100], 'x');
}

TEST_F(BufferedFileTest, ReadingAtTheEndGivesWhatIsThere) {
  testkit::WriteHostFile(name_, "0123456789abcdefghij");
  auto f = BufferedFile::Make(8);  // small window: reads cross it
  ASSERT_TRUE(f->OpenBuffered(name_, kReadOnly));
  struct Case {
    int32_t pos;
    uint16_t count;
    std::string want;
  } cases[] = {
      {15, 10, "fghij"}, {20, 10, ""}, {25, 4, ""}, {0, 20, "0123456789abcdefghij"},
      {6, 5, "6789a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    bool ok = false;
    EXPECT_EQ(ReadAt(*f, c.pos, c.count, &ok), c.want);
    EXPECT_TRUE(ok);
  }
}

TEST_F(BufferedFileTest, NothingWorksOnAClosedFile) {
  auto f = BufferedFile::Make(4000);
  EXPECT_FALSE(f->SeekBuffered(0));
  EXPECT_FALSE(f->CloseBuffered());
  EXPECT_FALSE(f->WriteBuffered("x", 1));
  uint16_t got = 7;
  char b;
  EXPECT_FALSE(f->ReadBuffered(&b, 1, got));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(f->BufferedLength(), 0);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  EXPECT_FALSE(f->SeekBuffered(-1));  // no negative offsets in a file
  EXPECT_TRUE(f->CloseBuffered());
  EXPECT_FALSE(f->CloseBuffered());
}

TEST_F(BufferedFileTest, WritingIntoALargeFileChangesOnlyThoseBytes) {
  std::string content;
  for (int i = 0; i < 10000; ++i) content.push_back(static_cast<char>('A' + i % 23));
  testkit::WriteHostFile(name_, content);
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(WriteAt(*f, 5000, "middle"));
  ASSERT_TRUE(WriteAt(*f, 3998, "edge"));   // across a window boundary
  ASSERT_TRUE(WriteAt(*f, 9998, "tail!"));  // runs past the end
  ASSERT_TRUE(f->CloseBuffered());
  content.replace(5000, 6, "middle");
  content.replace(3998, 4, "edge");
  content.replace(9998, 2, "tail!");
  EXPECT_EQ(testkit::ReadHostFile(name_), content);
}

// Writes and reads of every length near the window's edges, the file's end
// and each other, checked against a plain copy of what the file must hold:
// whatever way a write takes through the window, the bytes come out alike.
TEST_F(BufferedFileTest, ScatteredWritesAndReadsAgreeWithAPlainCopy) {
  for (const int32_t start_length : {0, 3999, 5000}) {
    SCOPED_TRACE(start_length);
    std::string model(static_cast<size_t>(start_length), '\0');
    for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>('a' + i % 26);
    testkit::WriteHostFile(name_, model);
    auto f = BufferedFile::Make(4000);
    ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
    };
    const int32_t near[] = {0, 1, 3998, 3999, 4000, 4001, 7999, 8000, 8001, start_length};
    for (int step = 0; step < 600; ++step) {
      int32_t pos = near[next(10)] + static_cast<int32_t>(next(5)) - 2;
      if (next(4) == 0) pos = static_cast<int32_t>(next(9000));
      if (pos < 0) pos = 0;
      const uint16_t count = static_cast<uint16_t>(next(3) == 0 ? next(4100) : next(40));
      if (next(3) == 0) {
        const size_t from = std::min(model.size(), static_cast<size_t>(pos));
        ASSERT_EQ(ReadAt(*f, pos, count), model.substr(from, count)) << "step " << step;
        continue;
      }
      std::string bytes(count, '\0');
      for (char& c : bytes) c = static_cast<char>('A' + next(26));
      ASSERT_TRUE(WriteAt(*f, pos, bytes)) << "step " << step;
      if (model.size() < static_cast<size_t>(pos) + count)
        model.resize(static_cast<size_t>(pos) + count, '\0');
      model.replace(static_cast<size_t>(pos), count, bytes);
    }
    ASSERT_TRUE(f->CloseBuffered());
    EXPECT_EQ(testkit::ReadHostFile(name_), model);
  }
}
TEST_F(BufferedFileTest, AWindowThatFailedToGoOutIsKeptForTheClose) {
  CountingFile f;
  ASSERT_TRUE(f.OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(WriteAt(f, 0, std::string(3000, 'a')));
  dos::ArmFault({dos::FileCall::kWrite, "data.bin", 1, 101, false});
  // Moving to 4500 must write the window out first; that fails.
  EXPECT_FALSE(WriteAt(f, 4500, "b"));
  EXPECT_EQ(f.LastCode(), 101);
  EXPECT_EQ(dos::FaultsFired(), 1);
  // The bytes are still there and still reach the file.
  EXPECT_EQ(ReadAt(f, 2999, 1), "a");
  EXPECT_TRUE(WriteAt(f, 4500, "b"));
  ASSERT_TRUE(f.CloseBuffered());
  EXPECT_EQ(testkit::ReadHostFile(name_), std::string(3000, 'a') + std::string(1500, '\0') + "b");
}

TEST_F(BufferedFileTest, AFailedWriteOutAtTheCloseLeavesTheFileOpen) {
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(WriteAt(*f, 0, "kept"));
  dos::ArmFault({dos::FileCall::kWrite, "data.bin", 1, 101, false});
  EXPECT_FALSE(f->CloseBuffered());
  EXPECT_TRUE(f->IsOpen());
  // Opening another file needs this one closed first, which now works.
  ASSERT_TRUE(f->OpenBuffered(dir_ / "other.bin", kReadWrite));
  EXPECT_EQ(testkit::ReadHostFile(name_), "kept");
  EXPECT_TRUE(f->CloseBuffered());
}

TEST_F(BufferedFileTest, AFileOpenedForReadingRefusesWrites) {
  testkit::WriteHostFile(name_, "read me");
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadOnly));
  EXPECT_FALSE(WriteAt(*f, 0, "X"));
  EXPECT_EQ(ReadAt(*f, 0, 7), "read me");
  EXPECT_TRUE(f->CloseBuffered());  // nothing pending, so the close works
  EXPECT_EQ(testkit::ReadHostFile(name_), "read me");
}

TEST_F(BufferedFileTest, AFileCutShortByAnotherProcessDoesNotStallAWrite) {
  testkit::WriteHostFile(name_, std::string(10000, 'z'));
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  testkit::WriteHostFile(name_, std::string(100, 'z'));  // another tool truncates it
  ASSERT_TRUE(WriteAt(*f, 9500, "q"));
  ASSERT_TRUE(f->CloseBuffered());
  const std::string now = testkit::ReadHostFile(name_);
  ASSERT_EQ(now.size(), 9501u);
  EXPECT_EQ(now[9500], 'q');
}

// Looking past the end of a short file before anything was loaded must not
// make the window claim the file's own bytes as zeros.
TEST_F(BufferedFileTest, LookingPastTheEndOfAnUnloadedShortFileKeepsItsBytes) {
  testkit::WriteHostFile(name_, "short");
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  bool ok = false;
  EXPECT_EQ(ReadAt(*f, 100, 2, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadAt(*f, 0, 5), "short");
  ASSERT_TRUE(WriteAt(*f, 8, "!"));
  ASSERT_TRUE(f->CloseBuffered());
  EXPECT_EQ(testkit::ReadHostFile(name_), std::string("short\0\0\0!", 9));
}

// A byte at the last 32-bit offset would make a file whose length the end
// mark cannot hold: the write is refused before the window takes it.
TEST_F(BufferedFileTest, AWriteAtTheLastOffsetIsRefusedWithoutOverflow) {
  auto f = BufferedFile::Make(4000);
  ASSERT_TRUE(f->OpenBuffered(name_, kReadWrite));
  ASSERT_TRUE(f->SeekBuffered(INT32_MAX));
  EXPECT_FALSE(f->WriteBuffered("x", 1));
  EXPECT_EQ(f->LastCode(), dos::kSeekError);
  ASSERT_TRUE(f->CloseBuffered());
  EXPECT_EQ(testkit::ReadHostFile(name_), "");
}

TEST_F(BufferedFileTest, AWindowOfNoBytesIsNotMade) { EXPECT_EQ(BufferedFile::Make(0), nullptr); }

}  // namespace

namespace {

// Opening a file that must be there: nothing is made for a missing name,
// and the first window comes with the open, its read telling the length of
// a file shorter than the window (one call for the read, none to ask).
TEST_F(BufferedFileTest, OpeningAnExistingFileBringsItsFirstWindow) {
  struct Case {
    const char* name;
    size_t size;
    uint8_t mode;
    uint64_t calls;  // the open's, after the name's lookup
  } cases[] = {
      {"shorter than the window", 1171, kReadWrite, 2},
      {"read only", 10, kReadOnly, 2},
      {"empty", 0, kReadWrite, 2},
      {"longer than the window", 9000, kReadWrite, 3},  // its length is asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    testkit::WriteHostFile(name_, bytes);
    auto f = BufferedFile::Make(4000);
    dos::ResetFileCallStats();
    ASSERT_TRUE(f->OpenExistingBuffered(name_, c.mode));
    EXPECT_EQ(dos::CurrentFileCallStats().calls, c.calls + (c.mode == kReadOnly ? 1 : 0));
    EXPECT_EQ(f->KnownLength(), static_cast<int32_t>(c.size));
    dos::ResetFileCallStats();
    const uint16_t head = static_cast<uint16_t>(std::min<size_t>(c.size, 190));
    EXPECT_EQ(ReadAt(*f, 0, head), bytes.substr(0, head));
    EXPECT_EQ(dos::CurrentFileCallStats().calls, 0u);  // from the window
    EXPECT_EQ(ReadAt(*f, 8990, 20), c.size > 8990 ? bytes.substr(8990) : "");
    EXPECT_TRUE(f->CloseBuffered());
    EXPECT_EQ(testkit::ReadHostFile(name_), bytes);
  }
  std::remove(name_.c_str());
  auto f = BufferedFile::Make(4000);
  EXPECT_FALSE(f->OpenExistingBuffered(name_, kReadWrite));
  EXPECT_EQ(f->LastCode(), 2);
  EXPECT_FALSE(f->IsOpen());
  EXPECT_FALSE(testkit::HostFileExists(name_));
}

// A file made under a fresh name and kept open: empty, writable, in the
// directory asked, in one call; where no file can be made, none is left.
TEST_F(BufferedFileTest, AUniqueFileIsMadeAndKeptOpenInOneCall) {
  auto f = BufferedFile::Make(4000);
  std::string first;
  ASSERT_TRUE(f->CreateUniqueBuffered(dir_.path() + "/", first));
  EXPECT_TRUE(f->CloseBuffered());
  std::string name;
  dos::ResetFileCallStats();  // the names' generator is seeded by now
  ASSERT_TRUE(f->CreateUniqueBuffered(dir_.path() + "/", name));
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 1u);
  EXPECT_NE(name, first);
  EXPECT_EQ(name.rfind(dir_.path() + "/", 0), 0u);
  EXPECT_EQ(name.size(), dir_.path().size() + 9);
  EXPECT_EQ(f->KnownLength(), 0);
  // Written in pieces past the window: each full window goes out once, and
  // the next one is not looked for on disk (nobody else writes the file).
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(99, static_cast<char>('a' + i % 26)) + "\r";
  dos::ResetFileCallStats();
  for (size_t at = 0; at < text.size(); at += 100) {
    ASSERT_TRUE(WriteAt(*f, static_cast<int32_t>(at), text.substr(at, 100)));
  }
  EXPECT_TRUE(f->CloseBuffered());
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 4u);  // 3 windows written, the close
  EXPECT_EQ(testkit::ReadHostFile(name), text);
  EXPECT_EQ(testkit::ReadHostFile(first), "");

  std::string other = "stale";
  EXPECT_FALSE(f->CreateUniqueBuffered(dir_.path() + "/missing/", other));
  EXPECT_EQ(f->LastCode(), 3);
  EXPECT_TRUE(other.empty());
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(testkit::ListHostDir(dir_.path()).size(), 2u);
}

}  // namespace

}  // namespace msgbase
