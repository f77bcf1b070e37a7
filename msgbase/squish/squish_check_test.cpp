/*
 * Builds small bases in memory, writes them to disk, often after damaging single fields, and looks
 * at the report CheckSquishBase gives. A sound base has to pass without problems, and each damaged
 * one has to be named by a part of its error text. Space outside the chains is expected as a note
 * only.
 */
#include "msgbase/squish/squish_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "msgbase/squish/squish_test_fixture.h"

namespace msgbase {

namespace {

using namespace sqtest;

using SquishCheckTest = SquishTest;

bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts) {
    if (t.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string All(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += "\n  " + t;
  return all;
}

TEST_F(SquishCheckTest, ASoundBaseHasNoErrors) {
  // The layout ends up as message, free frame, two messages, free frame. The frames follow each
  // other without a gap, so no note may appear.
  Layout layout = Messages(3);
  layout.items.insert(layout.items.begin() + 1, FreeItem(300));
  layout.items.push_back(FreeItem(200));
  WriteBase(Build(layout));
  BaseCheckReport report = CheckSquishBase(Base());
  EXPECT_TRUE(report.sound()) << All(report.problems);
  EXPECT_EQ(report.messages, 3);
  EXPECT_EQ(report.free_frames, 2);
  EXPECT_TRUE(report.notes.empty()) << All(report.notes);
}

TEST_F(SquishCheckTest, EachKindOfFaultIsNamed) {
  Layout layout = Messages(3);
  layout.items.insert(layout.items.begin() + 1, FreeItem(300));
  layout.items.push_back(FreeItem(200));
  // apply is a plain function pointer, so the lambdas capture nothing and can damage only the
  // Built they are given.
  struct Case {
    const char* what;
    void (*apply)(Built& b);
    const char* named;  // a part of the error text
  };
  // Within a frame the cases write the forward link at +4, the back link at +8, frame_length at
  // +12 and frame_type at +24. In the index, byte 16 is the second entry's umsgid (12 + 4) and
  // byte 8 the first entry's hash.
  const Case cases[] = {
      {"a back link that is wrong",
       [](Built& b) { PutS32(b.sqd, At(b.message_offsets[2]) + 8, b.message_offsets[0]); },
       "links back"},
      {"index out of chain order",
       [](Built& b) {
         std::string first = b.sqi.substr(0, 12);
         b.sqi.replace(0, 12, b.sqi.substr(12, 12));
         b.sqi.replace(12, 12, first);
       },
       "points at"},
      {"uid not above every number", [](Built& b) { Put32(b.sqd, kUid, 3); }, "not below uid"},
      {"numbers not ascending", [](Built& b) { Put32(b.sqi, 16, 1); }, "after"},
      {"a hash that is not the recipient's", [](Built& b) { Put32(b.sqi, 8, 77); }, "hash"},
      {"a frame on both chains",
       [](Built& b) {
         // Both ends name the third message, so the free walk starts on a frame the message walk
         // has already taken.
         PutS32(b.sqd, kFreeFrame, b.message_offsets[2]);
         PutS32(b.sqd, kLastFreeFrame, b.message_offsets[2]);
       },
       "both chains"},
      {"a frame longer than the data file",
       [](Built& b) { Put32(b.sqd, At(b.message_offsets[0]) + 12, 5000); },
       "longer than the data file"},
      {"frames that overlap", [](Built& b) { Put32(b.sqd, At(b.message_offsets[0]) + 12, 300); },
       "overlaps"},
      {"a free chain that loops",
       [](Built& b) {
         // The two free frames now form a ring, so a walk from either end comes back to its start.
         PutS32(b.sqd, At(b.free_offsets[1]) + 4, b.free_offsets[0]);
         PutS32(b.sqd, At(b.free_offsets[0]) + 8, b.free_offsets[1]);
       },
       "loops"},
      {"a message chain that loops",
       [](Built& b) { PutS32(b.sqd, At(b.message_offsets[2]) + 4, b.message_offsets[1]); },
       "loops"},
      {"num_msg not the index length", [](Built& b) { b.sqi.resize(24); }, "the index holds 2"},
      {"high_msg not num_msg", [](Built& b) { Put32(b.sqd, kHighMsg, 9); }, "high_msg"},
      {"a message frame on the free chain",
       [](Built& b) { Put16(b.sqd, At(b.free_offsets[0]) + 24, 0); }, "frame_type"},
      {"a header len above 356", [](Built& b) { Put16(b.sqd, 0, 999); }, "outside 256..356"},
      {"no index file", [](Built&) {}, "index file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh build, so the faults do not add up.
    Built b = Build(layout);
    c.apply(b);
    WriteBase(b);
    // The lambda sees only the bytes in memory, so this case removes the file after it has been
    // written.
    if (std::string(c.what) == "no index file") std::remove(Sqi().c_str());
    BaseCheckReport report = CheckSquishBase(Base());
    EXPECT_FALSE(report.sound());
    EXPECT_TRUE(Mentions(report.problems, c.named)) << All(report.problems);
  }
}

TEST_F(SquishCheckTest, SpaceNoChainUsesIsANote) {
  Layout layout = Messages(2);
  layout.items.insert(layout.items.begin() + 1, FreeItem(300));
  Built b = Build(layout);
  // Drop the free frame from its chain: its space belongs to no chain now.
  Put32(b.sqd, kFreeFrame, 0);
  // With both ends 0 the free chain is empty and valid. The unclaimed space is the frame header
  // plus its contents, 28 + 300 = 328 bytes.
  Put32(b.sqd, kLastFreeFrame, 0);
  WriteBase(b);
  BaseCheckReport report = CheckSquishBase(Base());
  EXPECT_TRUE(report.sound()) << All(report.problems);
  EXPECT_TRUE(Mentions(report.notes, "328 bytes")) << All(report.notes);
}

TEST_F(SquishCheckTest, AMissingBaseIsAnError) {
  BaseCheckReport report = CheckSquishBase(Base("none"));
  EXPECT_FALSE(report.sound());
  EXPECT_TRUE(Mentions(report.problems, "cannot be opened")) << All(report.problems);
}

}  // namespace

}  // namespace msgbase
