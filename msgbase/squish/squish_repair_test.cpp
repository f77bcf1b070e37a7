// The torn tail of a save cut short: every subset of what the save writes
// (the frame whole, in part or as zeros; the last frame's link; the index
// entry whole or in part; the base header) reads as the old base or the new
// one, and the repair leaves the base sound without touching a whole
// message. A base whose index file a cut lost while it was being made opens.
#include "msgbase/squish/squish_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "msgbase/squish/squish_check.h"
#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"

namespace msgbase {

namespace {

using namespace sqtest;

using SquishRepairTest = SquishTest;

// The subjects the walk reads, in order; "?" for a message that does not read.
std::string Subjects(SquishMessageBase& base) {
  std::string all;
  for (base.SeekFrom(0); base.PositionValid(); base.SeekNextMsg()) {
    base.ReadHeader();
    all += (base.GetMsgNumber() > 0 ? base.GetSubjectText() : std::string("?")) + ";";
  }
  return all;
}

TEST_F(SquishRepairTest, EverySubsetOfASavesWritesReadsAsTheOldBaseOrTheNewAndIsRepaired) {
  const Built built = Build(Messages(3));
  WriteBase(built);
  const std::string old_subjects = Subjects(*Open());
  {
    auto base = Open();
    ASSERT_EQ(Post(*base, "The cut one", std::string(700, 'x')), 0);
  }
  const std::string new_sqd = ReadSqd();
  const std::string new_sqi = ReadSqi();
  const std::string new_subjects = old_subjects + "The cut one;";
  const auto at = static_cast<size_t>(built.message_offsets.back());  // the old last frame
  const size_t frame = built.sqd.size();                              // the new one
  ASSERT_GT(new_sqd.size(), frame + 512);

  enum FrameState { kAbsent, kZeros, kFirstPart, kLastPart, kWhole };
  for (int f = kAbsent; f <= kWhole; ++f) {
    for (int link = 0; link < 2; ++link) {
      for (int header = 0; header < 2; ++header) {
        for (int index = 0; index < 3; ++index) {  // old, new, new cut inside its entry
          // Where durability is asked, our saves put the frame and the link
          // on the disk before the header and the index can count it. A
          // frame whose headers are there and whose text is not cannot be
          // told from a whole one, and the repair does not walk the chain
          // to find a missing link.
          if (header && index == 1 && (f == kFirstPart || (f == kWhole && !link))) continue;
          SCOPED_TRACE("frame " + std::to_string(f) + ", link " + std::to_string(link) +
                       ", header " + std::to_string(header) + ", index " + std::to_string(index));
          std::string sqd = built.sqd;
          std::string tail = new_sqd.substr(frame);
          if (f == kZeros) tail.assign(tail.size(), '\0');
          if (f == kFirstPart) tail.replace(512, std::string::npos, tail.size() - 512, '\0');
          if (f == kLastPart) tail.replace(0, 512, 512, '\0');
          if (f != kAbsent) sqd += tail;
          if (link) sqd.replace(at, 28, new_sqd, at, 28);
          if (header) sqd.replace(0, 256, new_sqd, 0, 256);
          std::string sqi = index == 0 ? built.sqi : new_sqi;
          if (index == 2) sqi.resize(sqi.size() - 6);
          testkit::WriteHostFile(Sqd(), sqd);
          testkit::WriteHostFile(Sqi(), sqi);

          const std::string seen = Subjects(*Open());
          EXPECT_TRUE(seen == old_subjects || (seen == new_subjects && f == kWhole)) << seen;
          // An index left longer than num_msg reads whole (a warning), and
          // is cut all the same.
          const BaseCheckReport before = CheckSquishBase(Base());
          const bool index_long = std::ranges::any_of(before.warnings, [](const std::string& w) {
            return w.find("entries after num_msg") != std::string::npos;
          });
          bool repaired = false;
          ASSERT_EQ(RepairSquishTornTail(Base(), repaired), 0);
          EXPECT_EQ(repaired, !before.sound() || index_long);
          EXPECT_TRUE(Consistent());
          EXPECT_EQ(Subjects(*Open()), seen);
          // The old messages' frames are as they were; what the cut save
          // wrote stays as bytes no chain uses.
          EXPECT_EQ(ReadSqd().substr(256, at - 256), built.sqd.substr(256, at - 256));
          EXPECT_EQ(ReadSqi().substr(0, built.sqi.size()), built.sqi);
          // A repaired base needs nothing more.
          const std::string sqd_repaired = ReadSqd();
          ASSERT_EQ(RepairSquishTornTail(Base(), repaired), 0);
          EXPECT_FALSE(repaired);
          EXPECT_EQ(ReadSqd(), sqd_repaired);
          // And the next save works.
          auto base = Open();
          ASSERT_EQ(Post(*base, "After the cut"), 0);
          EXPECT_EQ(Subjects(*base), seen + "After the cut;");
          EXPECT_TRUE(Consistent());
        }
      }
    }
  }
}

TEST_F(SquishRepairTest, ABaseWithoutItsIndexFileOpensOnlyWhenItCountsNoMessage) {
  { auto base = Create(); }
  ASSERT_TRUE(std::filesystem::remove(Sqi()));
  {
    auto base = Open();
    EXPECT_EQ(Subjects(*base), "");
    ASSERT_EQ(Post(*base, "First"), 0);
    EXPECT_EQ(Subjects(*base), "First;");
  }
  EXPECT_TRUE(Consistent());
  // Messages without their index: a damaged base, left for the sysop.
  ASSERT_TRUE(std::filesystem::remove(Sqi()));
  auto base = Make();
  EXPECT_EQ(base->OpenBase(), kSquishNoIndexFile);
  EXPECT_FALSE(testkit::HostFileExists(Sqi()));
}

}  // namespace

}  // namespace msgbase
