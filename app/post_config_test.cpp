/*
 * Pins the byte layout of the configuration record and the answers of the base type helpers. The
 * sample configuration is encoded and compared with a record built by hand, then decoded again;
 * further tests feed in zeroed, shortened, overlong and damaged fields. A failure in the layout
 * test means that existing RVQUIL.DAT files would be read differently.
 */
#include "app/post_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sample_config.h"
#include "tests/testkit/le_bytes.h"

namespace app {

namespace {

// Copies without a range check, so offset + count must stay within the record.
std::string At(const PostConfigBytes& bytes, size_t offset, size_t count) {
  return testkit::Bytes(bytes.data() + offset, count);
}

using rvquil_test::DosSampleConfig;

TEST(PostConfigTest, FieldsSitAtTheirOffsetsWithZerosBehind) {
  PostConfigBytes b = EncodePostConfig(DosSampleConfig());
  EXPECT_EQ(b[0], 8);
  EXPECT_EQ(At(b, 1, 8), "C:\\DOOR\\");
  EXPECT_EQ(b[80], 14);
  EXPECT_EQ(At(b, 81, 14), "C:\\MAIL\\USERS\\");
  EXPECT_EQ(b[160], 1);
  EXPECT_EQ(b[161], 5);
  EXPECT_EQ(At(b, 162, 5), "USERS");
  EXPECT_EQ(b[170], 14);
  EXPECT_EQ(At(b, 171, 14), "C:\\MAIL\\SYSOP\\");
  EXPECT_EQ(b[250], 2);
  EXPECT_EQ(b[251], 5);
  EXPECT_EQ(At(b, 252, 5), "SYSOP");
  EXPECT_EQ(b[260], 10);
  EXPECT_EQ(At(b, 261, 10), "Jane Sysop");
  // Everything not named above is zero.
  PostConfigBytes expected{};
  // Each pair is an offset and the raw bytes from there on, length byte included. The base file
  // follows its type directly, so the rows at 160 and 250 hold both: type 1, length 5, then
  // "USERS".
  for (auto [at, text] :
       std::initializer_list<std::pair<size_t, std::string>>{{0,
                                                              "\x08"
                                                              "C:\\DOOR\\"},
                                                             {80,
                                                              "\x0e"
                                                              "C:\\MAIL\\USERS\\"},
                                                             {160,
                                                              "\x01\x05"
                                                              "USERS"},
                                                             {170,
                                                              "\x0e"
                                                              "C:\\MAIL\\SYSOP\\"},
                                                             {250,
                                                              "\x02\x05"
                                                              "SYSOP"},
                                                             {260,
                                                              "\x0a"
                                                              "Jane Sysop"}}) {
    for (size_t i = 0; i < text.size(); ++i) expected[at + i] = static_cast<uint8_t>(text[i]);
  }
  // Comparing the whole record also catches a stray byte between the fields checked one by one
  // above.
  EXPECT_EQ(b, expected);
  EXPECT_EQ(DecodePostConfig(b), DosSampleConfig());
}

// Works because kBaseTypeMsg is 0: a zeroed record and a default PostConfig are the same thing in
// both directions.
TEST(PostConfigTest, ZeroRecordIsEmptyTextsAndMsgBases) {
  PostConfigBytes zero{};
  PostConfig c = DecodePostConfig(zero);
  EXPECT_EQ(c, PostConfig{});
  EXPECT_EQ(c.UserBaseType, kBaseTypeMsg);
  EXPECT_EQ(EncodePostConfig(PostConfig{}), zero);
}

TEST(PostConfigTest, LeftoversBehindTheLengthAreIgnored) {
  PostConfigBytes b = EncodePostConfig(DosSampleConfig());
  // A longer earlier value left its characters behind a shorter one.
  b[161] = 2;  // "US", with "ERS" still behind it
  b[260] = 4;  // "Jane"
  PostConfig c = DecodePostConfig(b);
  EXPECT_EQ(c.UserBaseFile, "US");
  EXPECT_EQ(c.SysopName, "Jane");
}

TEST(PostConfigTest, OverlongTextsAreCutToTheirField) {
  PostConfig c;
  c.ReportPath = std::string(100, 'R');
  c.UserBaseFile = "ABCDEFGHIJ";
  c.SysopName = std::string(50, 'n');
  c.SysopBaseFile = "123456789";
  PostConfigBytes b = EncodePostConfig(c);
  EXPECT_EQ(b[0], 79);
  // The 79 characters fill bytes 1 to 79, so byte 80, the length of UserBasePath, is the first
  // that an overrun would change.
  EXPECT_EQ(b[80], 0);  // the neighbour is untouched
  EXPECT_EQ(b[161], 8);
  EXPECT_EQ(b[170], 0);
  EXPECT_EQ(b[251], 8);
  EXPECT_EQ(b[260], 40);
  PostConfig d = DecodePostConfig(b);
  EXPECT_EQ(d.ReportPath, std::string(79, 'R'));
  EXPECT_EQ(d.UserBaseFile, "ABCDEFGH");
  EXPECT_EQ(d.SysopBaseFile, "12345678");
  EXPECT_EQ(d.SysopName, std::string(40, 'n'));
}

TEST(PostConfigTest, DamagedLengthBytesStayInsideTheirField) {
  PostConfigBytes b{};
  // With no zero byte anywhere, a read past a field would show up as extra characters.
  b.fill('x');
  b[0] = 255;
  // One more than the 79 characters the field has room for, the smallest length that must be cut.
  b[80] = 80;
  b[161] = 9;
  b[170] = 200;
  b[251] = 255;
  // Taken at its word, 41 characters from byte 261 would reach byte 301, one past the end of the
  // array.
  b[260] = 41;
  PostConfig c = DecodePostConfig(b);
  EXPECT_EQ(c.ReportPath.size(), 79u);
  EXPECT_EQ(c.UserBasePath.size(), 79u);
  EXPECT_EQ(c.UserBaseFile.size(), 8u);
  EXPECT_EQ(c.SysopBasePath.size(), 79u);
  EXPECT_EQ(c.SysopBaseFile.size(), 8u);
  EXPECT_EQ(c.SysopName, std::string(40, 'x'));
  // A type byte has no length to limit, so the decoder hands on even a code that no format has.
  EXPECT_EQ(c.UserBaseType, 'x');
}

TEST(PostConfigTest, EightBitCharactersAreStoredAsTyped) {
  PostConfig c;
  // Both bytes lie above 127 and are negative where char is signed; the casts to uint8_t and back
  // must keep them. The escape \x81 ends at the r because that is no hexadecimal digit.
  c.SysopName = "J\x81rgen \xe9";
  EXPECT_EQ(DecodePostConfig(EncodePostConfig(c)).SysopName, c.SysopName);
}

TEST(BaseTypeTest, CodesLettersAndTexts) {
  struct Row {
    uint8_t type;
    char letter;
    const char* text;
    uint8_t next;
  };
  // Code 3 is the first beyond the table, and 255 is the largest a byte can hold, where adding 1
  // must not lead to a wrong row.
  for (const Row& r : {Row{0, 'F', "*.MSG ", 1}, Row{1, 'J', "JAM   ", 2}, Row{2, 'S', "Squish", 0},
                       Row{3, '?', "??????", 0}, Row{255, '?', "??????", 0}}) {
    // Cast to int so that a failure prints the code as a number, not as a character.
    SCOPED_TRACE(static_cast<int>(r.type));
    EXPECT_EQ(BaseTypeLetter(r.type), r.letter);
    EXPECT_EQ(BaseTypeText(r.type), r.text);
    EXPECT_EQ(BaseTypeText(r.type).size(), 6u);
    EXPECT_EQ(NextBaseType(r.type), r.next);
  }
}

}  // namespace

}  // namespace app
