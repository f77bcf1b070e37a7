// The format's own operations that the base itself does not call, each on
// a base another program wrote: what it reads, or what it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"

namespace msgbase {

// Reaches into SquishMessageBase for the tests below and adds no logic of its own. This works
// through a friend declaration that names this exact class, so it has to stay in namespace
// msgbase: moved into the unnamed namespace it would be a different type, and the access would no
// longer compile.
class SquishMessageBaseTestPeer {
 public:
  static int32_t GetFirstFrameOfs(SquishMessageBase& base) { return base.GetFirstFrameOfs(); }
  static int32_t GetHighWater(SquishMessageBase& base) { return base.GetHighWater(); }
  static uint16_t WriteCurrentFrameHeader(SquishMessageBase& base, int32_t offset) {
    return base.WriteCurrentFrameHeader(offset);
  }
  static uint16_t UnlinkFrame(SquishMessageBase& base, const SquishFrameHeader& header) {
    return base.UnlinkFrame(header);
  }
  static uint16_t LinkAfterFrame(SquishMessageBase& base, SquishFrameHeader& header,
                                 int32_t prev_offset, int32_t new_offset) {
    return base.LinkAfterFrame(header, prev_offset, new_offset);
  }
  static int32_t GetNextFrameOfs(SquishMessageBase& base) { return base.GetNextFrameOfs(); }
  static void ClearText(SquishMessageBase& base) { base.ClearText(); }
  static uint16_t WriteIndex(SquishMessageBase& base) { return base.WriteIndex(); }
  static uint32_t GetCurrentHash(SquishMessageBase& base) { return base.GetCurrentHash(); }

  static const SquishFrameHeader& CurrentFrame(SquishMessageBase& base) { return base.frame_; }
  // Hands out the base's own table, not a copy, as Header does with the header, so a row can alter
  // both in memory and then let WriteIndex work from the altered state.
  static SquishIndexTable& Index(SquishMessageBase& base) { return base.index_; }
  static SquishBaseHeader& Header(SquishMessageBase& base) { return base.header_; }
};

namespace {

using namespace sqtest;
using Peer = SquishMessageBaseTestPeer;

using SquishOwnOperations = SquishTest;

// Table-driven: a row passes when the operation gives the expected answer and both files match the
// expected bytes in full. A stray write elsewhere in either file therefore fails the row as surely
// as a missing one.
TEST_F(SquishOwnOperations, ReadAndWriteWhatTheyName) {
  // A free frame first (so the first message is not where the header
  // ends), then three messages with a free frame between the second and
  // the third.
  Layout layout;
  // Unlike the message count of 3, so an answer taken from the wrong header field shows.
  layout.high_water = 77;
  layout.items.push_back(FreeItem(40));
  for (const char* to : {"Alice", "Bob", "Carol"}) {
    Message m;
    m.to = to;
    layout.items.push_back(MessageItem(m));
    if (std::string(to) == "Bob") layout.items.push_back(FreeItem(100));
  }
  const Built built = Build(layout);
  // Offsets are counted per kind, not per item: the layout is free, Alice, Bob, free, Carol, so
  // message_offsets[2] is Carol although she is the fifth item.
  const int32_t m1 = built.message_offsets[0];
  const int32_t m3 = built.message_offsets[2];
  const int32_t free_frame = built.free_offsets[0];
  const int32_t end_frame = GetS32(built.sqd, kEndFrame);

  struct Row {
    const char* operation;
    // Runs the operation on the open base and gives its answer.
    std::function<int64_t(SquishMessageBase&)> run;
    // 64 bits wide so that one type holds frame offsets, unsigned 32-bit hashes and 16-bit codes
    // without a change of sign.
    int64_t answer;
    // What the operation writes, made to the files as they were; nothing
    // when it writes nothing.
    std::function<void(std::string& sqd, std::string& sqi)> writes;
  } rows[] = {
      {"GetFirstFrameOfs reads begin_frame", [](auto& b) { return Peer::GetFirstFrameOfs(b); }, m1,
       nullptr},
      {"GetHighWater reads high_water", [](auto& b) { return Peer::GetHighWater(b); }, 77, nullptr},
      {"GetNextFrameOfs reads the current frame's next_frame",
       [](auto& b) {
         // Bob is current here, and his next_frame leads to Carol, past the free frame that lies
         // between them in the file.
         b.SeekFrom(2);
         b.ReadHeader();
         return Peer::GetNextFrameOfs(b);
       },
       m3, nullptr},
      {"GetCurrentHash reads the hash of the entry at the position",
       [](auto& b) {
         // No ReadHeader is needed, because the hash comes from the index entry and not from the
         // frame.
         b.SeekFrom(3);
         return Peer::GetCurrentHash(b);
       },
       Hash("Carol"), nullptr},
      {"GetCurrentHash is 0 before the first message",
       [](auto& b) { return Peer::GetCurrentHash(b); }, 0, nullptr},
      {"ClearText empties the text",
       [](auto& b) {
         b.BeginNewMessage();
         b.PutText("abc");
         Peer::ClearText(b);
         return b.GetTextPosition();
       },
       0, nullptr},
      {"WriteCurrentFrameHeader writes the current frame header at the offset",
       [free_frame](auto& b) {
         b.SeekFrom(1);
         b.ReadHeader();
         return Peer::WriteCurrentFrameHeader(b, free_frame);
       },
       0,
       [m1, free_frame](std::string& sqd, std::string&) {
         sqd.replace(At(free_frame), 28, sqd.substr(At(m1), 28));
       }},
      {"UnlinkFrame makes the neighbours point past the frame",
       [](auto& b) {
         b.SeekFrom(2);
         b.ReadHeader();
         return Peer::UnlinkFrame(b, Peer::CurrentFrame(b));
       },
       0,
       [m1, m3](std::string& sqd, std::string&) {
         // These two links are the whole effect: Bob's own frame, the index and the base header
         // stay as they were.
         PutS32(sqd, At(m1) + 4, m3);  // next_frame
         PutS32(sqd, At(m3) + 8, m1);  // prev_frame
       }},
      {"LinkAfterFrame points the previous frame at the new one (answer: the record's prev_frame)",
       [m3, end_frame](auto& b) {
         SquishFrameHeader header;
         uint16_t code = Peer::LinkAfterFrame(b, header, m3, end_frame);
         // A failure comes out as a negative number, which can't be mistaken for an offset.
         return code == 0 ? int64_t{header.prev_frame} : -int64_t{code};
       },
       m3, [m3, end_frame](std::string& sqd, std::string&) { PutS32(sqd, At(m3) + 4, end_frame); }},
      {"LinkAfterFrame after no frame links nothing",
       [end_frame](auto& b) {
         SquishFrameHeader header;
         uint16_t code = Peer::LinkAfterFrame(b, header, 0, end_frame);
         return code == 0 ? int64_t{header.prev_frame} : -int64_t{code};
       },
       0, nullptr},
      {"WriteIndex writes num_msg entries of the table over the index and cuts it there",
       [](auto& b) {
         // An entry takes 12 bytes with its hash at byte 8, so two entries give 24 bytes and
         // Carol's entry is cut off. The data file is expected unchanged, so num_msg = 2 must stay
         // in memory.
         Peer::Index(b).SetHash(0, 0x1234);
         Peer::Header(b).num_msg = 2;
         return Peer::WriteIndex(b);
       },
       0,
       [](std::string&, std::string& sqi) {
         sqi.resize(24);
         Put32(sqi, 8, 0x1234);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    // The files are written afresh for each row, so no row sees what an earlier one changed.
    WriteBase(built);
    auto base = Open();
    EXPECT_EQ(row.run(*base), row.answer);
    std::string sqd = built.sqd;
    std::string sqi = built.sqi;
    if (row.writes) row.writes(sqd, sqi);
    EXPECT_EQ(ReadSqd(), sqd);
    EXPECT_EQ(ReadSqi(), sqi);
    EXPECT_EQ(base->status(), 0);
  }
}

}  // namespace

}  // namespace msgbase
