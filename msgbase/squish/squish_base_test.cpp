/*
 * Exercises creating, opening and naming Squish bases against real files in a temporary directory.
 * Tests either let CreateBase write the files or lay out the bytes themselves through a Layout,
 * Build and WriteBase, so that odd header fields can be tried; they then read the files back and
 * compare bytes at fixed offsets. The header and frame header sizes in force are shared by the
 * process and change when a base is opened, so the order of opens within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"
#include "tests/testkit/temp_dir.h"

namespace msgbase {

namespace {

using namespace sqtest;

using SquishBaseTest = SquishTest;

TEST_F(SquishBaseTest, CreateWritesAnEmptyBaseAndDoesNotOpenIt) {
  auto base = Make();
  ASSERT_EQ(base->CreateBase(200, 10), 0);
  std::string sqd = ReadSqd();
  ASSERT_EQ(sqd.size(), 256u);
  EXPECT_EQ(Get16(sqd, 0), 256);
  EXPECT_EQ(Get32(sqd, kNumMsg), 0u);
  EXPECT_EQ(Get32(sqd, kHighMsg), 0u);
  EXPECT_EQ(Get32(sqd, kUid), 1u);
  EXPECT_EQ(Get32(sqd, kEndFrame), 256u);
  EXPECT_EQ(Get32(sqd, kMaxMsg), 200u);
  EXPECT_EQ(Get16(sqd, kKeepDays), 10);
  EXPECT_EQ(Get16(sqd, kSzSqhdr), 28);
  // One character more than the path is compared, so the NUL that ends it in the fixed-width field
  // is checked as well.
  EXPECT_EQ(sqd.substr(kBase, base->base_path().size() + 1), base->base_path() + '\0');
  for (size_t at : {kBeginFrame, kLastFrame, kFreeFrame, kLastFreeFrame, kSkipMsg}) {
    EXPECT_EQ(Get32(sqd, at), 0u) << "offset " << at;
  }
  // 132 + 124 is 256, so this covers the header to its last byte: what follows the named fields
  // must be zero, not leftover memory.
  EXPECT_EQ(sqd.substr(132), std::string(124, '\0'));
  EXPECT_TRUE(testkit::HostFileExists(Sqi()));
  EXPECT_TRUE(testkit::HostFileExists(Sql()));
  EXPECT_EQ(ReadSqi(), "");
  EXPECT_EQ(testkit::ReadHostFile(Sql()), "");
  // Not open: the lock needs the open data file.
  EXPECT_FALSE(base->LockBase());
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishBaseTest, CreateMakesMissingDirectories) {
  auto base = std::make_unique<SquishMessageBase>();
  base->SetBasePath(dir_ / "mail/echo/area");
  // Asking for a base below a missing directory is a plain no, and the directories are made by
  // CreateBase.
  EXPECT_FALSE(base->BaseExists());
  ASSERT_EQ(base->CreateBase(0, 0), 0);
  EXPECT_TRUE(base->BaseExists());
  EXPECT_TRUE(testkit::HostFileExists(dir_ / "mail/echo/area.sqd"));
  EXPECT_EQ(base->OpenBase(), 0);
}

// The index and last-read files are made just where they are absent. Files already there keep
// their bytes even though the data file is new.
TEST_F(SquishBaseTest, CreateLeavesExistingIndexAndLastReadAlone) {
  testkit::WriteHostFile(Sqi(), std::string(12, 'i'));
  testkit::WriteHostFile(Sql(), "lastread");
  auto base = Make();
  ASSERT_EQ(base->CreateBase(200, 10), 0);
  EXPECT_EQ(ReadSqi(), std::string(12, 'i'));
  EXPECT_EQ(testkit::ReadHostFile(Sql()), "lastread");
}

// Two nodes that both found no base must not both create one: the second
// would reset the header over the first one's messages.
TEST_F(SquishBaseTest, CreateNeverResetsABaseThatAppearedMeanwhile) {
  auto first = Create(200, 10);
  ASSERT_EQ(Post(*first, "Already here"), 0);
  std::string sqd = ReadSqd();
  std::string sqi = ReadSqi();
  auto second = Make();
  // The second create answers 0 although it wrote nothing, so its caller can go on to OpenBase and
  // share the first node's base.
  EXPECT_EQ(second->CreateBase(200, 10), 0);
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(ReadSqi(), sqi);
  // The listing also shows that the refused create left no temporary file behind.
  EXPECT_EQ(testkit::ListHostDir(dir_.path()),
            (std::vector<std::string>{"users.sqd", "users.sqi", "users.sql"}));
}

TEST_F(SquishBaseTest, CreateOnAnOpenBaseAnswers176) {
  auto base = Create();
  EXPECT_EQ(base->CreateBase(0, 0), kSquishBaseIsOpen);
}

// The data file counts one message, so OpenBase does not make a new index for it. It would do so
// for a header that counts none, which is taken for a base cut off while being made.
TEST_F(SquishBaseTest, OpenWithoutIndexFileAnswers100) {
  Built b = Build(Messages(1));
  testkit::WriteHostFile(Sqd(), b.sqd);
  auto base = Make();
  EXPECT_TRUE(base->BaseExists());
  EXPECT_EQ(base->OpenBase(), kSquishNoIndexFile);
}

TEST_F(SquishBaseTest, OpenChecksTheHeaderLength) {
  struct Case {
    const char* what;
    uint16_t len_field;
    uint16_t header_bytes;
    uint16_t sz_field;
    uint16_t expected;
  };
  // The accepted lengths run from 256, which the known fields need, to 356, the longest header a
  // base may have; 0 falls back to the length in force. The sz_sqhdr of 10 passes the length check
  // and is refused after the header has been read, since frames with so short a header could not
  // hold their own fields.
  const Case cases[] = {
      {"len 0 reads as 256", 0, 256, 28, 0},
      {"len 300 is a longer header", 300, 300, 28, 0},
      {"len 356 is the longest", 356, 356, 28, 0},
      {"len 357 is unusable", 357, 357, 28, kSquishBadHeader},
      {"len 65535 is unusable", 65535, 256, 28, kSquishBadHeader},
      {"len 100 cannot hold the fields", 100, 256, 28, kSquishBadHeader},
      {"sz_sqhdr 10 would overlap the frame header", 256, 256, 10, kSquishBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A base opened in an earlier round leaves its length in force, and the len 0 case depends on
    // that value being 256.
    ResetSquishSizesInForce();
    Layout layout = Messages(2);
    layout.len_field = c.len_field;
    layout.header_bytes = c.header_bytes;
    layout.sz_field = c.sz_field;
    WriteBase(Build(layout));
    auto base = Make();
    EXPECT_EQ(base->OpenBase(), c.expected);
    if (c.expected == 0) {
      base->SeekFrom(2);
      base->ReadHeader();
      // Finding the right subject in the second message shows that the header length was taken
      // correctly, as the frames start behind the header.
      EXPECT_EQ(base->GetSubjectText(), "Subject 2");
    } else {
      // Not left half open: a second attempt answers the same.
      EXPECT_EQ(base->OpenBase(), c.expected);
      EXPECT_NE(Post(*base, "refused"), 0);
    }
  }
}

TEST_F(SquishBaseTest, OpenOfAnEmptyDataFileFails) {
  testkit::WriteHostFile(Sqd(), "");
  // An empty index file is enough for the index to open, so the failure comes from the data file,
  // which cannot even give the two bytes of the header length.
  testkit::WriteHostFile(Sqi(), "");
  auto base = Make();
  EXPECT_NE(base->OpenBase(), 0);
}

// Only a Squish file's own extension is cut, and only from the last
// component: a base named after its echo tag keeps every dot.
TEST_F(SquishBaseTest, BasePathCutsOnlyASquishExtensionOfTheLastComponent) {
  struct Case {
    std::string given;     // below the test directory
    std::string expected;  // below the test directory
  };
  // Just the last component is put in upper case; directories keep their spelling, since host file
  // systems may tell case apart. One extension at most is cut, so "/area.sqd.sqd" keeps its first
  // ".sqd", and "/.sqd" keeps its own because cutting it would leave no name. The ".." and "."
  // parts are resolved: "/a/../b/./users" becomes "/b/USERS".
  const Case cases[] = {
      {"/area.sqd", "/AREA"},
      {"/Area", "/AREA"},
      {"/tmp.x1Y2/users", "/tmp.x1Y2/USERS"},
      {"/.bbs/mail.d/users.sqd", "/.bbs/mail.d/USERS"},
      {"/Mixed/Case/name.ext.more", "/Mixed/Case/NAME.EXT.MORE"},
      {"/ru.linux.chainik", "/RU.LINUX.CHAINIK"},
      {"/ru.linux.chainik.sqd", "/RU.LINUX.CHAINIK"},
      {"/area.SQI", "/AREA"},
      {"/area.Sql", "/AREA"},
      {"/area.sqd.sqd", "/AREA.SQD"},
      {"/area.sq", "/AREA.SQ"},
      {"/area.jhr", "/AREA.JHR"},
      {"/.sqd", "/.SQD"},
      {"/a/../b/./users", "/b/USERS"},
      {"/.hidden", "/.HIDDEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    SquishMessageBase base;
    base.SetBasePath(dir_.path() + c.given);
    EXPECT_EQ(base.base_path(), dir_.path() + c.expected);
  }
}

TEST_F(SquishBaseTest, APathWithoutAFileNameNamesNoBase) {
  // A trailing slash, no path at all and a name of 260 characters each fail in SetBasePath. The
  // object remembers that, and the three calls below refuse before they touch a file, which the
  // empty directory confirms at the end.
  const std::string cases[] = {dir_.path() + "/", "", dir_.path() + "/" + std::string(260, 'x')};
  for (const std::string& given : cases) {
    SCOPED_TRACE(given.size());
    SquishMessageBase base;
    base.SetBasePath(given);
    EXPECT_FALSE(base.BaseExists());
    EXPECT_NE(base.CreateBase(200, 10), 0);
    EXPECT_NE(base.OpenBase(), 0);
  }
  EXPECT_EQ(testkit::ListHostDir(dir_.path()), std::vector<std::string>{});
}

TEST_F(SquishBaseTest, TheOpenerBuildsAndCreatesSquishBasesForTheLetterS) {
  RegisterAllFormats();
  for (const std::string letter : {"S", "s"}) {
    SCOPED_TRACE(letter);
    // Each round needs a name of its own: with a shared one the second round would find the base
    // there and open it without creating it.
    const std::string name = letter == "S" ? "upper" : "lower";
    BaseHandle base;
    ASSERT_TRUE(OpenArea(base, letter + dir_.path() + "/mail/" + name));
    ASSERT_NE(dynamic_cast<SquishMessageBase*>(base.get()), nullptr);
    std::string sqd = testkit::ReadHostFile(dir_ / ("mail/" + name + ".sqd"));
    ASSERT_EQ(sqd.size(), 256u);
    // These are the limits OpenArea passes for a base made on first use, read back from disk.
    EXPECT_EQ(Get32(sqd, kMaxMsg), 200u);
    EXPECT_EQ(Get16(sqd, kKeepDays), 10);
    EXPECT_EQ(base->GetHighestNumber(), 0);
    EXPECT_TRUE(CloseArea(base));
    EXPECT_EQ(base, nullptr);
  }
}

// The sizes in force are the process's; each base is still read and written
// with its own header length, so two open bases never mix them up.
TEST_F(SquishBaseTest, TwoOpenBasesKeepTheirOwnHeaderLengths) {
  Layout longer = Messages(1);
  longer.len_field = 300;
  longer.header_bytes = 300;
  WriteBase(Build(longer), "longer");
  WriteBase(Build(Messages(1)), "plain");
  auto a = Open("longer");
  auto b = Open("plain");
  // Opening "plain" last put its 256 in force over the 300 of "longer", so the post into a below
  // works only if a uses the length it kept from its own open.
  EXPECT_EQ(SquishHeaderLengthInForce(), 256);
  ASSERT_EQ(Post(*a, "into the longer one"), 0);
  ASSERT_EQ(Post(*b, "into the plain one"), 0);
  std::string sqd = ReadSqd("longer");
  EXPECT_EQ(Get16(sqd, 0), 300);
  // Bytes 256 to 299 lie past the fields this code knows. They are kept as read and written back
  // with the header, so the layout's pattern must survive the post: byte 256 is A0 and byte 299 is
  // AB, as 299 % 16 is 11.
  for (size_t i = 256; i < 300; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(sqd[i]), 0xA0 + (i % 16)) << "byte " << i;
  }
  EXPECT_TRUE(Consistent("longer"));
  EXPECT_TRUE(Consistent("plain"));
}

TEST_F(SquishBaseTest, ZeroFrameHeaderSizeReadsAsTheSizeInForce) {
  Layout layout = Messages(3);
  layout.sz_field = 0;
  WriteBase(Build(layout));
  auto base = Open();
  // The zero is replaced in memory when the header is read; the file gets the 28 once the post
  // writes the header back.
  EXPECT_EQ(base->base_header().sz_sqhdr, 28);
  ASSERT_EQ(Post(*base, "fourth"), 0);
  EXPECT_EQ(Get16(ReadSqd(), kSzSqhdr), 28);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishBaseTest, ALargerFrameHeaderSizeIsUsedForItsFramesAndBecomesTheSizeInForce) {
  Layout layout = Messages(2);
  layout.sz_field = 40;
  layout.frame_header_bytes = 40;
  WriteBase(Build(layout));
  auto base = Open();
  // Reading the header puts its 40 in force for the process, which is what the new base further
  // down picks up.
  EXPECT_EQ(SquishFrameHeaderSizeInForce(), 40);
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetSubjectText(), "Subject 1");
  // Both the subject and the text lie behind the frame header, so reading with 28 instead of 40
  // would start 12 bytes too early.
  EXPECT_EQ(base->ReadLine(80), "Text of message 1");
  // A new frame has to use the base's own 40 bytes as well, or the third message could not be read
  // back the same way as the first two.
  ASSERT_EQ(Post(*base, "third", "Written here"), 0);
  base->SeekFrom(3);
  base->ReadHeader();
  EXPECT_EQ(base->GetSubjectText(), "third");
  EXPECT_EQ(base->ReadLine(80), "Written here");
  EXPECT_TRUE(Consistent());
  // A base created now takes the size in force.
  auto fresh = Make("fresh");
  ASSERT_EQ(fresh->CreateBase(0, 0), 0);
  EXPECT_EQ(Get16(ReadSqd("fresh"), kSzSqhdr), 40);
}

}  // namespace

}  // namespace msgbase
