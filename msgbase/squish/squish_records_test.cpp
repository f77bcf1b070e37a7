/*
 * Pins the byte layout of the Squish records and the values of the stamp and hash functions. Each
 * layout test fills a record with values that tell its fields apart, encodes it, checks the bytes
 * at offsets written out as numbers, and then decodes those bytes again. Encoder and decoder
 * therefore cannot move a field together unnoticed. The tests share no state and need no order.
 */
#include "msgbase/squish/squish_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgbase/squish/squish_test_fixture.h"

namespace msgbase {

namespace {

using sqtest::Get16;
using sqtest::Get32;
using testkit::Bytes;

TEST(SquishRecords, BaseHeaderFieldsSitAtTheirOffsets) {
  SquishBaseHeader h;
  h.len = 0x0101;
  h.rsvd1 = 0x0202;
  h.num_msg = 0x03030303;
  h.high_msg = 0x04040404;
  h.skip_msg = 0x05050505;
  h.high_water = 0x06060606;
  h.uid = 0x07070707;
  // Thirteen characters and the terminating NUL make the 14 bytes.
  std::memcpy(h.base, "C:\\MAIL\\USERS", 14);
  h.begin_frame = 0x08080808;
  h.last_frame = 0x09090909;
  h.free_frame = 0x0A0A0A0A;
  h.last_free_frame = 0x0B0B0B0B;
  h.end_frame = 0x0C0C0C0C;
  h.max_msg = 0x0D0D0D0D;
  h.keep_days = 0x0E0E;
  h.sz_sqhdr = 0x0F0F;
  h.rsvd2[0] = 0x11;
  h.rsvd2[123] = 0x12;
  uint8_t out[256];
  // A byte the encoder left out would stay 0xEE instead of passing for a zero.
  std::memset(out, 0xEE, sizeof out);
  EncodeSquishBaseHeader(h, out);
  std::string s = Bytes(out, sizeof out);
  struct Row {
    size_t at;
    uint32_t value;
    int width;
  };
  const Row rows[] = {{0, 0x0101, 2},       {2, 0x0202, 2},       {4, 0x03030303, 4},
                      {8, 0x04040404, 4},   {12, 0x05050505, 4},  {16, 0x06060606, 4},
                      {20, 0x07070707, 4},  {104, 0x08080808, 4}, {108, 0x09090909, 4},
                      {112, 0x0A0A0A0A, 4}, {116, 0x0B0B0B0B, 4}, {120, 0x0C0C0C0C, 4},
                      {124, 0x0D0D0D0D, 4}, {128, 0x0E0E, 2},     {130, 0x0F0F, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE("offset " + std::to_string(r.at));
    EXPECT_EQ(r.width == 2 ? Get16(s, r.at) : Get32(s, r.at), r.value);
  }
  EXPECT_EQ(s.substr(24, 14), std::string("C:\\MAIL\\USERS\0", 14));
  EXPECT_EQ(s[132], 0x11);
  // The last byte of rsvd2 is 132 + 123 = 255, which also ends the header.
  EXPECT_EQ(s[255], 0x12);

  SquishBaseHeader back;
  DecodeSquishBaseHeader(out, back);
  uint8_t again[256];
  EncodeSquishBaseHeader(back, again);
  // Comparing all 256 bytes after a second encoding also covers the bytes not looked at one by one
  // above, such as the middle of rsvd2.
  EXPECT_EQ(Bytes(again, 256), s);
}

TEST(SquishRecords, FrameHeaderIsTwentyEightBytesInOrder) {
  SquishFrameHeader f;
  f.id = kSquishFrameId;
  f.next_frame = 0x11111111;
  f.prev_frame = 0x22222222;
  f.frame_length = 0x33333333;
  f.msg_length = 0x44444444;
  f.clen = 0x55555555;
  f.frame_type = 0x6666;
  f.rsvd = 0x7777;
  uint8_t out[28];
  EncodeSquishFrameHeader(f, out);
  // The low byte of 0xAFAE4453 comes first. This is where byte order shows, as the other values
  // here repeat one byte.
  EXPECT_EQ(Bytes(out, 4), std::string("\x53\x44\xAE\xAF"));
  std::string s = Bytes(out, 28);
  EXPECT_EQ(Get32(s, 4), 0x11111111u);
  EXPECT_EQ(Get32(s, 8), 0x22222222u);
  EXPECT_EQ(Get32(s, 12), 0x33333333u);
  EXPECT_EQ(Get32(s, 16), 0x44444444u);
  EXPECT_EQ(Get32(s, 20), 0x55555555u);
  EXPECT_EQ(Get16(s, 24), 0x6666);
  EXPECT_EQ(Get16(s, 26), 0x7777);
  SquishFrameHeader back;
  DecodeSquishFrameHeader(out, back);
  EXPECT_EQ(back.next_frame, f.next_frame);
  EXPECT_EQ(back.rsvd, f.rsvd);
}

TEST(SquishRecords, MessageHeaderFieldsSitAtTheirOffsets) {
  SquishMessageHeader m;
  m.attr = 0x00010101;
  // The texts are copied without their NUL; the zeroed arrays supply it, and the comparisons below
  // include it.
  std::memcpy(m.from, "From", 4);
  std::memcpy(m.to, "To", 2);
  std::memcpy(m.subj, "Subj", 4);
  m.orig = support::FidoAddress{1, 2, 3, 4};
  m.dest = support::FidoAddress{5, 6, 7, 8};
  m.date_written = 0xAABBCCDD;
  m.date_arrived = 0x11223344;
  m.utc_ofs = 0x5566;
  m.replyto = 77;
  m.replies[0] = 88;
  m.replies[8] = 99;
  m.umsgid = 1234;
  std::memcpy(m.ftsc_date, "05 Mar 96  14:07:00", 19);
  uint8_t out[238];
  EncodeSquishMessageHeader(m, out);
  std::string s = Bytes(out, 238);
  EXPECT_EQ(Get32(s, 0), 0x00010101u);
  EXPECT_EQ(s.substr(4, 5), std::string("From\0", 5));
  EXPECT_EQ(s.substr(40, 3), std::string("To\0", 3));
  EXPECT_EQ(s.substr(76, 5), std::string("Subj\0", 5));
  // Four words each: orig runs from zone at 148 to point at 154, dest from 156 to 162.
  EXPECT_EQ(Get16(s, 148), 1);
  EXPECT_EQ(Get16(s, 154), 4);
  EXPECT_EQ(Get16(s, 156), 5);
  EXPECT_EQ(Get16(s, 162), 8);
  EXPECT_EQ(Get32(s, 164), 0xAABBCCDDu);
  EXPECT_EQ(Get32(s, 168), 0x11223344u);
  EXPECT_EQ(Get16(s, 172), 0x5566);
  // The word at 172 puts the following dwords at offsets that are not multiples of four, so a
  // plain copy of a struct with aligned members would not match.
  EXPECT_EQ(Get32(s, 174), 77u);
  EXPECT_EQ(Get32(s, 178), 88u);
  // The ninth reply sits at 178 + 8 * 4 = 210, right before umsgid at 214.
  EXPECT_EQ(Get32(s, 210), 99u);
  EXPECT_EQ(Get32(s, 214), 1234u);
  EXPECT_EQ(s.substr(218, 20), std::string("05 Mar 96  14:07:00\0", 20));
  SquishMessageHeader back;
  DecodeSquishMessageHeader(out, back);
  uint8_t again[238];
  EncodeSquishMessageHeader(back, again);
  EXPECT_EQ(Bytes(again, 238), s);
}

TEST(SquishRecords, IndexEntryIsOffsetNumberHash) {
  SquishIndexEntry e{0x100, 7, 0x6783};
  uint8_t out[12];
  EncodeSquishIndexEntry(e, out);
  // The length is given because the first byte is zero and would otherwise end the string at once.
  EXPECT_EQ(Bytes(out, 12), std::string("\x00\x01\x00\x00\x07\x00\x00\x00\x83\x67\x00\x00", 12));
  SquishIndexEntry back;
  DecodeSquishIndexEntry(out, back);
  EXPECT_EQ(back.ofs, 0x100);
  EXPECT_EQ(back.umsgid, 7);
  EXPECT_EQ(back.hash, 0x6783u);
}

TEST(SquishRecords, StampStoresTheDateWordFirst) {
  // 5 March 1996 14:07:08 packed: date 0x2065 high, time 0x70E4 low.
  support::PackedDateTime packed = 0x206570E4;
  uint32_t stamp = SquishStampFromPacked(packed);
  // Written low byte first, 0x70E42065 gives 65 20 E4 70: the date word 0x2065, then the time word
  // 0x70E4.
  EXPECT_EQ(stamp, 0x70E42065u);
  EXPECT_EQ(SquishPackedFromStamp(stamp), packed);
}

TEST(SquishRecords, HashNameIgnoresCaseOfAsciiLettersOnly) {
  struct Case {
    std::string name;
    uint32_t hash;
  };
  // Each letter moves the sum up four bits: 0x6100 + 0x620 + 0x63 = 0x6783 for "abc". Ten letters
  // run past 32 bits, so the longer pair also covers what happens to the bits at the top.
  const Case cases[] = {
      {"", 0},
      {"abc", 0x6783},
      {"ABC", 0x6783},
      {"abcdefghij", 0x1ABEFEFA},
      {"ABCDEFGHIJ", 0x1ABEFEFA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SquishHashName(c.name), c.hash);
  }
  // Accented letters (CP437 0x8E 'Ä', 0x84 'ä') hash as the bytes they are.
  EXPECT_NE(SquishHashName("\x8E"), SquishHashName("\x84"));
  // A byte above 0x7F must count as unsigned; sign extension would turn 0x8E into 0xFFFFFF8E.
  EXPECT_EQ(SquishHashName("\x8E"), 0x8Eu);
  // Long names keep to 31 bits, and agree with the hash written out from its
  // definition.
  const std::string long_name = "A Rather Long Name Of Thirty Four!";
  EXPECT_EQ(SquishHashName(long_name) & 0x80000000u, 0u);
  EXPECT_EQ(SquishHashName(long_name), sqtest::Hash(long_name));
}

}  // namespace

}  // namespace msgbase
