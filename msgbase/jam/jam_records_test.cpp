/*
 * Pins the byte layout of the JAM records and the limits of the subfield walk. Each layout test
 * encodes a record into a raw buffer, reads the values back at literal offsets, then decodes the
 * same buffer and compares fields. The remaining tests are tables of cases: which index entries
 * count as empty, and what the walk yields from areas that are whole, cut short or carry a false
 * length.
 */
#include "msgbase/jam/jam_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/jam/jam_test_fixture.h"

namespace msgbase {

namespace {

using jamtest::Get16;
using jamtest::Get32;
using testkit::Bytes;

TEST(JamRecords, BaseHeaderFieldsSitAtTheirOffsets) {
  JamBaseHeader h;
  h.date_created = 0x11223344;
  h.mod_counter = 0x01020304;
  h.active_msgs = 0xA0B0C0D0;
  h.password_crc = 0x0000FFFF;
  h.base_msg_num = 0x00000100;
  // The first and last reserved bytes mark both ends of the filler: it starts at 24, and 24 + 999
  // = 1023 is the last byte of the header.
  h.reserved[0] = 0x5A;
  h.reserved[999] = 0xA5;
  uint8_t raw[kJamBaseHeaderSize];
  EncodeJamBaseHeader(h, raw);
  std::string s = Bytes(raw, sizeof raw);
  // The explicit length 4 keeps the closing NUL in the expected signature; built from the bare
  // literal, the string would end after three characters.
  EXPECT_EQ(s.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(Get32(s, 4), 0x11223344u);
  EXPECT_EQ(Get32(s, 8), 0x01020304u);
  EXPECT_EQ(Get32(s, 12), 0xA0B0C0D0u);
  EXPECT_EQ(Get32(s, 16), 0x0000FFFFu);
  EXPECT_EQ(Get32(s, 20), 0x00000100u);
  EXPECT_EQ(static_cast<uint8_t>(s[24]), 0x5A);
  // Without the cast, a signed char would turn 0xA5 into -91 and the comparison would fail.
  EXPECT_EQ(static_cast<uint8_t>(s[1023]), 0xA5);

  JamBaseHeader back;
  // The offsets are proved first because a round trip alone would also pass if encoder and decoder
  // shared the same wrong offset.
  DecodeJamBaseHeader(raw, back);
  EXPECT_TRUE(HasJamSignature(back.signature));
  EXPECT_EQ(back.active_msgs, h.active_msgs);
  EXPECT_EQ(back.base_msg_num, h.base_msg_num);
  EXPECT_EQ(std::memcmp(back.reserved, h.reserved, sizeof h.reserved), 0);
}

TEST(JamRecords, MessageHeaderFieldsSitAtTheirOffsets) {
  JamMsgHeader h;
  h.revision = 0x0102;
  h.reserved_word = 0x0304;
  // Listed in record order, since the position in the list gives the offset: entry 0 belongs at 8,
  // and the last of the 17 at 8 + 4 * 16 = 72.
  uint32_t* fields[] = {&h.subfield_len,  &h.times_read,     &h.msgid_crc,  &h.reply_crc,
                        &h.reply_to,      &h.reply_first,    &h.reply_next, &h.date_written,
                        &h.date_received, &h.date_processed, &h.msg_num,    &h.attribute,
                        &h.attribute2,    &h.text_offset,    &h.text_len,   &h.password_crc,
                        &h.cost};
  // Each dword gets a value naming its offset, so a field in the wrong place shows.
  for (size_t i = 0; i < std::size(fields); ++i)
    *fields[i] = 0xC0DE0000u + static_cast<uint32_t>(8 + 4 * i);
  uint8_t raw[kJamMsgHeaderSize];
  EncodeJamMsgHeader(h, raw);
  std::string s = Bytes(raw, sizeof raw);
  EXPECT_EQ(s.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(Get16(s, 4), 0x0102);
  EXPECT_EQ(Get16(s, 6), 0x0304);
  for (uint32_t at = 8; at < 76; at += 4) {
    SCOPED_TRACE(at);
    EXPECT_EQ(Get32(s, at), 0xC0DE0000u + at);
  }
  JamMsgHeader back;
  DecodeJamMsgHeader(raw, back);
  // Must keep the order of the list above, as the two are compared entry by entry.
  uint32_t* back_fields[] = {&back.subfield_len,   &back.times_read,   &back.msgid_crc,
                             &back.reply_crc,      &back.reply_to,     &back.reply_first,
                             &back.reply_next,     &back.date_written, &back.date_received,
                             &back.date_processed, &back.msg_num,      &back.attribute,
                             &back.attribute2,     &back.text_offset,  &back.text_len,
                             &back.password_crc,   &back.cost};
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(*back_fields[i], *fields[i]);
  EXPECT_EQ(back.revision, 0x0102);
  EXPECT_EQ(back.reserved_word, 0x0304);
}

TEST(JamRecords, SmallRecordsSitAtTheirOffsets) {
  // Shared by all three records: the first two fill 8 bytes each, the last-read record all 16.
  uint8_t raw[16];
  JamSubfield sf{2002, 0x0001, 0x00ABCDEF};
  EncodeJamSubfield(sf, raw);
  EXPECT_EQ(Get16(Bytes(raw, 8), 0), 2002);
  EXPECT_EQ(Get16(Bytes(raw, 8), 2), 1);
  EXPECT_EQ(Get32(Bytes(raw, 8), 4), 0x00ABCDEFu);
  JamSubfield sf_back;
  DecodeJamSubfield(raw, sf_back);
  EXPECT_EQ(sf_back.id, 2002);
  EXPECT_EQ(sf_back.length, 0x00ABCDEFu);

  JamIndexEntry e{0x12345678, 0x00000400};
  EncodeJamIndexEntry(e, raw);
  EXPECT_EQ(Get32(Bytes(raw, 8), 0), 0x12345678u);
  EXPECT_EQ(Get32(Bytes(raw, 8), 4), 0x400u);
  JamIndexEntry e_back;
  DecodeJamIndexEntry(raw, e_back);
  EXPECT_EQ(e_back.header_offset, 0x400u);

  JamLastRead r{1, 2, 3, 4};
  EncodeJamLastRead(r, raw);
  std::string s = Bytes(raw, 16);
  EXPECT_EQ(Get32(s, 0), 1u);
  EXPECT_EQ(Get32(s, 4), 2u);
  EXPECT_EQ(Get32(s, 8), 3u);
  EXPECT_EQ(Get32(s, 12), 4u);
  JamLastRead r_back;
  DecodeJamLastRead(raw, r_back);
  EXPECT_EQ(r_back.high_read_msg, 4u);
}

// The offset decides, not the CRC: a CRC of 0xFFFFFFFF is present with offset 1024 and empty with
// 0xFFFFFFFF. 0x80000000 is the lowest offset with the sign bit set.
TEST(JamRecords, IndexEntryEmptiness) {
  struct Case {
    uint32_t crc, offset;
    bool empty;
  } cases[] = {
      {0x12345678, 1024, false},
      {0xFFFFFFFF, 1024, false},       // saved to an empty recipient name: still there
      {0x12345678, 0xFFFFFFFF, true},  // a negative offset points nowhere
      {0x12345678, 0x80000000, true},
      {0xFFFFFFFF, 0xFFFFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((JamIndexEntry{c.crc, c.offset}.IsEmpty()), c.empty);
  }
}

// Runs a walk until Next returns false and collects the id and data of each subfield it yields, in
// order.
std::vector<std::pair<uint16_t, std::string>> Walk(const std::string& area, uint32_t stop_before) {
  std::vector<std::pair<uint16_t, std::string>> seen;
  JamSubfieldWalk walk(reinterpret_cast<const uint8_t*>(area.data()),
                       static_cast<uint32_t>(area.size()), stop_before);
  JamSubfield head;
  const uint8_t* data = nullptr;
  uint32_t len = 0;
  while (walk.Next(head, data, len)) {
    // Equality is allowed: data that ends exactly at the area's end is still inside it.
    EXPECT_LE(data + len, reinterpret_cast<const uint8_t*>(area.data()) + area.size());
    seen.emplace_back(head.id, Bytes(data, len));
  }
  return seen;
}

TEST(JamSubfieldWalk, StaysInsideTheArea) {
  using jamtest::Subfield;
  // The first subfield takes 8 + 5 = 13 bytes and the second 8 + 6 = 14, 27 in all. Cutting two
  // bytes leaves "Call", and keeping 13 + 5 leaves only five bytes of the second 8-byte head.
  std::string two = jamtest::SubfieldBytes({{2, "Sysop"}, {3, "Caller"}});
  using Seen = std::vector<std::pair<uint16_t, std::string>>;
  struct Case {
    const char* what;
    std::string area;
    // A head that starts at this offset is already excluded: 13 is where the second one begins.
    // 3999 lies beyond every area here, so it limits nothing.
    uint32_t stop_before;
    // A length that is too large is cut to what the area holds. In the gigabyte case 12 bytes
    // remain after the first head, so "abc" is followed by the 9 bytes of the second subfield,
    // which is then not yielded by itself.
    Seen expected;
  } cases[] = {
      {"two whole subfields", two, 3999, Seen{{2, "Sysop"}, {3, "Caller"}}},
      {"stop before the second", two, 13, Seen{{2, "Sysop"}}},
      {"data cut at the area's end", two.substr(0, two.size() - 2), 3999,
       Seen{{2, "Sysop"}, {3, "Call"}}},
      {"a head that does not fit", two.substr(0, 13 + 5), 3999, Seen{{2, "Sysop"}}},
      {"length in the gigabytes", jamtest::SubfieldBytes({{7, "abc", 0xFFFFFFF0u}, {3, "x"}}), 3999,
       Seen{{7, std::string("abc") + std::string("\x03\0\0\0\x01\0\0\0x", 9)}}},
      {"empty area", "", 3999, Seen{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walk(c.area, c.stop_before), c.expected);
  }
}

}  // namespace

}  // namespace msgbase
