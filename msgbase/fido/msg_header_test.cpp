/*
 * Pins the stored header layout to literal offsets, so a changed offset constant fails here even
 * if encoding and decoding still agree with each other.
 */
#include "msgbase/fido/msg_header.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbase {

namespace {

TEST(MsgHeaderTest, FieldsSitAtTheirOffsetsLeastSignificantByteFirst) {
  msg::Header h;
  h.sender[0] = 'S', h.recipient[0] = 'R', h.subject[0] = 'T', h.date_time[0] = 'D';
  // Marking the last byte of each text field as well as the first catches a wrong width or an
  // overlap with its neighbour.
  h.sender[35] = 's', h.recipient[35] = 'r', h.subject[71] = 't', h.date_time[19] = 'd';
  // All 26 bytes differ, so a swapped byte pair or a misplaced word cannot match by chance.
  const uint16_t words[] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E,
                            0x0F10, 0x1112, 0x1314, 0x1516, 0x1718, 0x191A};
  // Must stay in stored order, as the index gives the offset: attributes is entry 11, at 164 + 22
  // = 186.
  uint16_t* fields[] = {&h.times_read, &h.dest_node,  &h.orig_node,  &h.cost,       &h.orig_net,
                        &h.dest_net,   &h.dest_zone,  &h.orig_zone,  &h.dest_point, &h.orig_point,
                        &h.reply_to,   &h.attributes, &h.first_reply};
  for (size_t i = 0; i < 13; ++i) *fields[i] = words[i];
  const std::string bytes = msg::HeaderBytes(h);
  ASSERT_EQ(bytes.size(), 190u);
  EXPECT_EQ(bytes[0], 'S');
  EXPECT_EQ(bytes[35], 's');
  EXPECT_EQ(bytes[36], 'R');
  EXPECT_EQ(bytes[71], 'r');
  EXPECT_EQ(bytes[72], 'T');
  EXPECT_EQ(bytes[143], 't');
  EXPECT_EQ(bytes[144], 'D');
  EXPECT_EQ(bytes[163], 'd');
  for (size_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const size_t at = 164 + 2 * i;  // the words follow one another from 164 to 189
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), words[i] & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), words[i] >> 8);
  }
  const msg::Header back = msg::DecodeHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(msg::HeaderBytes(back), bytes);
  EXPECT_EQ(back.attributes, 0x1718);
}

}  // namespace

}  // namespace msgbase
