// Bases as other Squish software writes them, and damaged ones: the first
// read and written correctly, the second refused with a status, never a
// crash, a read beyond a buffer or a walk without end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "msgbase/squish/squish_check.h"
#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"

namespace msgbase {

namespace {

using namespace sqtest;

using SquishForeignTest = SquishTest;

// The label is more than trace text: the test compares it with "texts without NUL or CR" to choose
// what message 3 must read as, so rewording that label means changing both comparisons too.
struct Variant {
  const char* what;
  Layout layout;
};

// Each layout keeps four messages, because the test reads numbers 1 to 4 with fixed subjects and
// texts and then posts a fifth and a sixth.
std::vector<Variant> ForeignBases() {
  std::vector<Variant> variants;
  {
    Layout l = Messages(4);
    l.len_field = 0;
    variants.push_back({"header len 0", l});
  }
  {
    Layout l = Messages(4);
    // len_field is the number stored at offset 0 of the .SQD, while header_bytes is the room the
    // header takes in the file. Here both are 300; the case with length 0 changes the stored
    // number alone.
    l.len_field = 300;
    l.header_bytes = 300;
    variants.push_back({"header len 300", l});
  }
  {
    Layout l = Messages(4);
    l.sz_field = 0;
    variants.push_back({"sz_sqhdr 0", l});
  }
  {
    Layout l = Messages(4);
    for (Item& item : l.items) {
      // A hex escape takes in every hex digit after it. M and P end these two, but a keyword
      // starting with A to F would be swallowed into the escape.
      item.message.control = "\x01MSGID: 2:3/4 0000abcd\x01PID: Another 2.0";
      item.message.slack = 37;
    }
    variants.push_back({"control information and slack", l});
  }
  {
    Layout l = Messages(4);
    // The second insert counts positions after the first one, so the file order becomes message 1,
    // free 900, message 2, free 400, messages 3 and 4, free 600.
    l.items.insert(l.items.begin() + 1, FreeItem(900));
    l.items.insert(l.items.begin() + 3, FreeItem(400));
    l.items.push_back(FreeItem(600));
    l.reverse_free_chain = true;
    variants.push_back({"free frames in the chain", l});
  }
  {
    Layout l = Messages(4);
    l.items[1].message.add_nul = false;  // the frame ends the text
    l.items[2].message.text = "No line end at all";
    variants.push_back({"texts without NUL or CR", l});
  }
  return variants;
}

TEST_F(SquishForeignTest, BasesOfOtherSoftwareAreReadAndWrittenCorrectly) {
  for (const Variant& v : ForeignBases()) {
    SCOPED_TRACE(v.what);
    ResetSquishSizesInForce();
    Built built = Build(v.layout);
    WriteBase(built);
    ASSERT_TRUE(Consistent()) << "the fixture itself";
    auto base = Open();
    for (int n = 1; n <= 4; ++n) {
      base->SeekFrom(n);
      ASSERT_EQ(base->GetMsgNumber(), n);
      base->ReadHeader();
      EXPECT_EQ(base->GetSubjectText(), "Subject " + std::to_string(n));
      EXPECT_EQ(base->GetRecipientName(), "Some User");
      std::string line = base->ReadLine(200);
      if (n == 3 && std::string(v.what) == "texts without NUL or CR") {
        EXPECT_EQ(line, "No line end at all");
        EXPECT_TRUE(base->LineWasCut());
      } else {
        EXPECT_EQ(line, "Text of message " + std::to_string(n));
      }
    }
    // The name is given in lower case while the messages are addressed to "Some User", so the four
    // hits also show that the scan ignores case.
    base->BeginMailScan("some user", "");
    int hits = 0;
    for (; base->MailScanHit(); base->NextMailScan()) ++hits;
    EXPECT_EQ(hits, 4);

    ASSERT_EQ(Post(*base, "Fifth", "written here"), 0);
    // Deleting message 2 must not renumber the rest: below, 3 still finds the old third message,
    // and the next post is found under 6 although only five messages remain.
    base->SeekFrom(2);
    base->ReadHeader();
    base->DeleteMessage();
    base->SeekFrom(3);
    base->ReadHeader();
    base->SetReceivedFlag(true);
    base->RewriteHeader();
    ASSERT_EQ(Post(*base, "Sixth", "short"), 0);
    EXPECT_EQ(base->status(), 0);
    EXPECT_TRUE(Consistent());

    // What this system changed reads back, and what it left is intact.
    auto fresh = Open();
    fresh->SeekFrom(3);
    fresh->ReadHeader();
    EXPECT_TRUE(fresh->GetReceivedFlag());
    // One side has to be a std::string; comparing two plain literals would compare their
    // addresses.
    EXPECT_EQ(fresh->ReadLine(200), v.what == std::string("texts without NUL or CR")
                                        ? "No line end at all"
                                        : "Text of message 3");
    fresh->SeekFrom(6);
    fresh->ReadHeader();
    EXPECT_EQ(fresh->GetSubjectText(), "Sixth");
    EXPECT_EQ(fresh->ReadLine(200), "short");
    std::string sqd = ReadSqd();
    // A save must leave the length field as it found it, even when that is 0 or 300.
    EXPECT_EQ(Get16(sqd, 0), v.layout.len_field);
    // Header bytes past 256 carry a pattern that shows any overwriting. With 300 header bytes this
    // covers 256 to 299, and byte 299 must be 0xA0 + 11 = 0xAB. The cast is needed because a
    // signed char would be negative here.
    for (size_t i = 256; i < v.layout.header_bytes; ++i) {
      ASSERT_EQ(static_cast<uint8_t>(sqd[i]), 0xA0 + (i % 16)) << "header byte " << i;
    }
  }
}

// Free offsets are numbered in file order: 0 is the 900 frame, 1 the 400, 2 the 600. The short
// post must take 400 though all three would hold it, and the longer one 600 rather than 900. That
// leaves 900 as both first and last of the free chain, and end_frame unmoved because nothing was
// appended.
TEST_F(SquishForeignTest, AFreeFrameOfAnotherProgramIsReusedBestFitFirst) {
  Layout l = Messages(2);
  l.items.push_back(FreeItem(900));
  l.items.push_back(FreeItem(400));
  l.items.push_back(FreeItem(600));
  l.reverse_free_chain = true;
  Built built = Build(l);
  WriteBase(built);
  auto base = Open();
  ASSERT_EQ(Post(*base, "Fits into 400", std::string(100, 'x')), 0);
  EXPECT_EQ(IndexOf(ReadSqi()).back().ofs, built.free_offsets[1]);
  ASSERT_EQ(Post(*base, "Fits into 600", std::string(300, 'x')), 0);
  EXPECT_EQ(IndexOf(ReadSqi()).back().ofs, built.free_offsets[2]);
  std::string sqd = ReadSqd();
  EXPECT_EQ(GetS32(sqd, kFreeFrame), built.free_offsets[0]);
  EXPECT_EQ(GetS32(sqd, kLastFreeFrame), built.free_offsets[0]);
  EXPECT_EQ(GetS32(sqd, kEndFrame), static_cast<int32_t>(built.sqd.size()));
  EXPECT_TRUE(Consistent());
}

// Damage a base the generator made, one way per case.
struct Damage {
  const char* what;
  // Gets a freshly built base for each case, so damage never adds up from one case to the next.
  void (*apply)(Built& b);
  bool opens;     // OpenBase answers 0
  bool can_save;  // a save succeeds
  // What a save cut short can leave at the end (ours or another program's):
  // the next save repairs it and leaves the base sound.
  bool torn_tail = false;
};

// Index entries are 12 bytes with the frame offset first, so .SQI positions 0, 12 and 24 belong to
// messages 1, 2 and 3, and a cut at 30 leaves half of the third. Within a frame header, 4 is the
// next link, 12 frame_length, 16 msg_length and 20 clen.
const Damage kDamage[] = {
    {"header len 400", [](Built& b) { Put16(b.sqd, 0, 400); }, false, false},
    {"num_msg beyond the index", [](Built& b) { Put32(b.sqd, kNumMsg, 9); }, true, true, true},
    {"num_msg negative", [](Built& b) { Put32(b.sqd, kNumMsg, 0xFFFFFFF0); }, true, false},
    {"index offset beyond the data file", [](Built& b) { Put32(b.sqi, 12, 0x00100000); }, true,
     true},
    {"last index offset beyond the data file", [](Built& b) { Put32(b.sqi, 24, 0x7FFFFFF0); }, true,
     true, true},
    {"index offset negative", [](Built& b) { Put32(b.sqi, 0, 0xFFFFFF00); }, true, false},
    {"index offset inside the header", [](Built& b) { Put32(b.sqi, 12, 8); }, true, true},
    {"index cut in the middle of an entry", [](Built& b) { b.sqi.resize(30); }, true, true, true},
    {"msg_length beyond the file",
     [](Built& b) { Put32(b.sqd, At(b.message_offsets[1]) + 16, 0x7FFFFFFF); }, true, true},
    {"msg_length below the message header",
     [](Built& b) { Put32(b.sqd, At(b.message_offsets[1]) + 16, 3); }, true, true},
    {"clen beyond the frame",
     [](Built& b) { Put32(b.sqd, At(b.message_offsets[1]) + 20, 0x40000000); }, true, true},
    {"clen negative", [](Built& b) { Put32(b.sqd, At(b.message_offsets[1]) + 20, 0xFFFFFFFF); },
     true, true},
    {"frame_length beyond the file",
     [](Built& b) { Put32(b.sqd, At(b.free_offsets[0]) + 12, 0x7FFFFF00); }, true, true},
    {"free chain loops",
     [](Built& b) {
       // LoadFreeChain walks from the first free frame to the second and back to the first, whose
       // prev_frame is 0 and not the second's offset. The back link check stops it there and the
       // chain is given up.
       PutS32(b.sqd, At(b.free_offsets[1]) + 4, b.free_offsets[0]);
       PutS32(b.sqd, kLastFreeFrame, b.free_offsets[1]);
     },
     true, true},
    {"free frame links to itself",
     [](Built& b) { PutS32(b.sqd, At(b.free_offsets[0]) + 4, b.free_offsets[0]); }, true, true},
    {"message chain loops",
     [](Built& b) { PutS32(b.sqd, At(b.message_offsets[2]) + 4, b.message_offsets[0]); }, true,
     true},
    {"last frame without frame id", [](Built& b) { Put32(b.sqd, At(b.message_offsets[2]), 0); },
     true, true, true},
    {"end_frame beyond the file", [](Built& b) { Put32(b.sqd, kEndFrame, 0x7FFFFFF0); }, true, true,
     true},
    {"end_frame inside the header", [](Built& b) { Put32(b.sqd, kEndFrame, 100); }, true, false},
    {"begin_frame without a last_frame", [](Built& b) { Put32(b.sqd, kLastFrame, 0); }, true, true},
    {"data file cut in a frame", [](Built& b) { b.sqd.resize(At(b.message_offsets[2]) + 40); },
     true, true, true},
};

// The same calls run for every case, even when OpenBase has refused the base, so reading, posting
// and deleting must all cope with a base that did not open.
TEST_F(SquishForeignTest, DamagedBasesGiveAStatusAndNeverACrash) {
  Layout layout = Messages(3);
  layout.items.insert(layout.items.begin() + 1, FreeItem(500));
  layout.items.push_back(FreeItem(700));
  // Three messages already reach this limit, so the post also meets a full base.
  layout.max_msg = 3;
  for (const Damage& d : kDamage) {
    SCOPED_TRACE(d.what);
    ResetSquishSizesInForce();
    Built built = Build(layout);
    d.apply(built);
    WriteBase(built);
    EXPECT_FALSE(CheckSquishBase(Base()).sound());

    auto base = Make();
    uint16_t opened = base->OpenBase();
    EXPECT_EQ(opened == 0, d.opens) << opened;
    // Read everything there is to read.
    for (int n = 0; n <= 4; ++n) {
      base->SeekFrom(n);
      base->ReadHeader();
      base->GetSubjectText();
      // The guard keeps a text that never reports its end from hanging the test. The mail scan
      // below has no such guard and must end by itself.
      for (int guard = 0; guard < 100 && !base->AtTextEnd(); ++guard) base->ReadLine(79);
    }
    for (base->BeginMailScan("Some User", "x"); base->MailScanHit(); base->NextMailScan()) {
    }
    if (d.torn_tail) {
      // Readers skip the torn tail: every message they reach reads.
      for (base->SeekFrom(0); base->PositionValid(); base->SeekNextMsg()) {
        base->ReadHeader();
        EXPECT_GT(base->GetMsgNumber(), 0) << "ordinal " << base->GetOrdinal();
      }
    }
    // Taken after all the reading, so the comparison below covers the save alone.
    std::string sqd_before = ReadSqd();
    std::string sqi_before = ReadSqi();
    uint16_t saved = Post(*base, "Into the damage", "x");
    EXPECT_EQ(saved == 0, d.can_save) << saved;
    // Only a torn tail has to be gone after the save. Other damage, such as a wrong clen, may
    // outlast a save that succeeds.
    if (d.torn_tail) {
      BaseCheckReport after = CheckSquishBase(Base());
      EXPECT_TRUE(after.sound()) << ::testing::PrintToString(after.problems);
    }
    if (saved != 0) {
      EXPECT_EQ(ReadSqd(), sqd_before) << "a refused save writes nothing";
      EXPECT_EQ(ReadSqi(), sqi_before);
    }
    // What the delete and rewrite answer is left open; they must return and give up the lock,
    // whether they succeed or not.
    base->SeekFrom(1);
    base->ReadHeader();
    base->DeleteMessage();
    base->RewriteHeader();
    EXPECT_FALSE(base->locked());
  }
}

// Random bytes over a sound base: whatever they make of it, every operation
// ends, within its buffers.
TEST_F(SquishForeignTest, RandomDamageNeverCrashesOrHangs) {
  Layout layout = Messages(6);
  layout.items.insert(layout.items.begin() + 2, FreeItem(300));
  layout.items.insert(layout.items.begin() + 4, FreeItem(700));
  // After the two inserts, item 3 is message 3; before them it would have been message 4.
  layout.items[3].message.control = "\x01PID: x";
  layout.max_msg = 5;
  const Built clean = Build(layout);
  // The fixed seed gives the same damage on each run, but the generator carries on from round to
  // round, so repeating one round means running those before it.
  std::mt19937 random(20240611);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    ResetSquishSizesInForce();
    Built b = clean;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      std::string& file = (random() % 4 == 0) ? b.sqi : b.sqd;
      // An empty file would make the remainder below a division by zero.
      if (file.empty()) continue;
      // Mostly the header and frame headers, where the numbers are.
      size_t at =
          random() % 2 ? random() % std::min<size_t>(file.size(), 140) : random() % file.size();
      // The new byte can equal the old one, so a round may leave the base sound. For that reason
      // no status or check result is tested here.
      file[at] = static_cast<char>(random());
    }
    WriteBase(b);
    CheckSquishBase(Base());
    auto base = Make();
    base->OpenBase();
    for (int n = 0; n <= 7; ++n) {
      base->SeekFrom(n);
      base->ReadHeader();
      for (int guard = 0; guard < 200 && !base->AtTextEnd(); ++guard) base->ReadLine(60);
    }
    for (base->BeginMailScan("Some User", ""); base->MailScanHit(); base->NextMailScan()) {
    }
    Post(*base, "One", "x");
    // This text alone is longer than the 300 byte free frame, so the post needs a larger one or
    // the end of the file.
    Post(*base, "Two", std::string(400, 'y'));
    base->SeekFrom(2);
    base->ReadHeader();
    base->DeleteMessage();
    base->SetReceivedFlag(true);
    base->RewriteHeader();
    EXPECT_FALSE(base->locked());
    CheckSquishBase(Base());
  }
}

}  // namespace

}  // namespace msgbase
