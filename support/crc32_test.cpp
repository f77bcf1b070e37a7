#include "support/crc32.h"

#include <gtest/gtest.h>

namespace support {

namespace {

TEST(JamNameCrc, KnownValues) {
  EXPECT_EQ(JamNameCrc(""), 0xFFFFFFFFu);  // also the mark of an empty index entry
  EXPECT_EQ(JamNameCrc("abc"), 0xCADBBE3Du);
  EXPECT_EQ(JamNameCrc("ABC"), 0xCADBBE3Du);
  EXPECT_EQ(JamNameCrc("aBc"), 0xCADBBE3Du);
  // The complement of the usual CRC-32 of "123456789" (0xCBF43926).
  EXPECT_EQ(JamNameCrc("123456789"), ~0xCBF43926u);
}

TEST(JamNameCrc, OnlyAsciiLettersFold) {
  // CP437 letters are hashed as they are: "\x8E" (A umlaut) and "\x84" (a
  // umlaut) differ.
  EXPECT_NE(JamNameCrc("\x8E"), JamNameCrc("\x84"));
  EXPECT_NE(JamNameCrc("["), JamNameCrc("{"));
}

TEST(Crc32Step, NoInversionEitherWay) {
  EXPECT_EQ(Crc32Step(0, 0), 0u);
  EXPECT_EQ(Crc32Step(1, 0), 0x77073096u);  // table entry 1
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : std::string("abc")) crc = Crc32Step(static_cast<uint8_t>(ch), crc);
  EXPECT_EQ(~crc, 0x352441C2u);  // the usual CRC-32 of "abc"
}

}  // namespace

}  // namespace support
