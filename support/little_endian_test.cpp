#include "support/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace support {

namespace {

// The byte order of every number in the bases: least significant first, and
// signed fields as their two's-complement bits.
TEST(LittleEndian, FieldsRoundTripInFileByteOrder) {
  struct Case {
    uint32_t value;
    uint8_t bytes[4];
  };
  const Case cases[] = {
      {0x00000000u, {0x00, 0x00, 0x00, 0x00}},
      {0x00000100u, {0x00, 0x01, 0x00, 0x00}},
      {0xAFAE4453u, {0x53, 0x44, 0xAE, 0xAF}},  // the Squish frame id
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t out[4] = {};
    EncodeFixed32(out, c.value);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.bytes[i]) << "byte " << i;
    EXPECT_EQ(DecodeFixed32(c.bytes), c.value);
    EXPECT_EQ(DecodeFixedInt32(c.bytes), static_cast<int32_t>(c.value));

    uint8_t out16[2] = {};
    EncodeFixed16(out16, static_cast<uint16_t>(c.value));
    EXPECT_EQ(out16[0], c.bytes[0]);
    EXPECT_EQ(out16[1], c.bytes[1]);
    EXPECT_EQ(DecodeFixed16(c.bytes), static_cast<uint16_t>(c.value));
  }
  uint8_t minus_one[4] = {};
  EncodeFixedInt32(minus_one, -1);
  EXPECT_EQ(DecodeFixed32(minus_one), 0xFFFFFFFFu);
  EXPECT_EQ(DecodeFixedInt32(minus_one), -1);
}

}  // namespace

}  // namespace support
