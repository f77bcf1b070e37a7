/*
 * Checks the text helpers on literal inputs, chiefly at their edges: empty texts, a size or word
 * number of 0, and values just inside and just outside a limit. Functions with many kinds of input
 * get a table whose rows are named by SCOPED_TRACE, the others a line for each case. The tests
 * that write fixed fields fill the buffer with a marker byte first, so that untouched bytes can be
 * told from written ones.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace support {

namespace {

TEST(TextCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(LowerChar('A'), 'a');
  EXPECT_EQ(LowerChar('Z'), 'z');
  // '@' is the character just before 'A' and '[' the one just after 'Z', so a range one too wide
  // would change them.
  EXPECT_EQ(LowerChar('@'), '@');
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar('\x8E'), '\x8E');  // CP437 letters pass unchanged
  // The backquote and '{' are the same neighbours for 'a' and 'z'.
  EXPECT_EQ(UpperText("abc xyz `{ \x84\x94"), "ABC XYZ `{ \x84\x94");
}

TEST(AddBackslash, AppendsOnlyWhenMissing) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},       {"MAIL\\", "MAIL\\"}, {"MAIL", "MAIL\\"}, {"/bbs/mail/", "/bbs/mail/"},
      {"C:", "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    AddBackslash(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(AddBackslash, FullTextStillGetsItsSeparator) {
  std::string text(255, 'A');
  AddBackslash(text);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text.back(), '\\');
}

// The limits come in pairs: 2147483647 is read and 2147483648 is not, -2147483648 is read and
// -2147483649 is not. "$FFFFFFFF" counts as 4294967295 and fails instead of turning into -1. The
// "0" row has the same value as the failures and differs only in ok.
TEST(TextToLong, ReadsDecimalAndHexOrGivesZero) {
  struct Case {
    std::string in;
    int32_t value;
    bool ok;
  } cases[] = {
      {"  42  ", 42, true},
      {"42x", 0, false},
      {"", 0, false},
      {"   ", 0, false},
      {"-7", -7, true},
      {"+7", 7, true},
      {"$1F", 31, true},
      {"$1f", 31, true},
      {"-$10", -16, true},
      {"2147483647", 2147483647, true},
      {"2147483648", 0, false},
      {"-2147483648", INT32_MIN, true},
      {"-2147483649", 0, false},
      {"99999999999999999999", 0, false},
      {"$7FFFFFFF", 2147483647, true},
      {"$FFFFFFFF", 0, false},
      {"\t5", 0, false},  // only blanks are trimmed
      {"0", 0, true},
      {"-", 0, false},
      {"$", 0, false},
      {"1 2", 0, false},
      {"$G", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.in + "'");
    EXPECT_EQ(TextToLong(c.in), c.value);
    // No row expects 123, so a failure that left value alone would show.
    int32_t value = 123;
    EXPECT_EQ(TryTextToLong(c.in, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(LongToText, PlainDecimal) {
  EXPECT_EQ(LongToText(0), "0");
  EXPECT_EQ(LongToText(-7), "-7");
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(LongToText(65535), "65535");
}

// A semicolon belongs to a result only when a word follows it directly: "second ;" has no third
// word, and of the two semicolons in "x ;;y" just the nearer one is kept.
TEST(ExtractWord, CountsWordsBetweenSeparators) {
  struct Case {
    std::string text;
    uint16_t n;
    std::string word;
  } cases[] = {
      {"AREA ;note", 2, ";note"},
      {"a b  c", 3, "c"},
      {"a b  c", 4, ""},
      {"a b  c", 0, ""},
      {"  \tfirst\t second ;", 1, "first"},
      {"  \tfirst\t second ;", 2, "second"},
      {"  \tfirst\t second ;", 3, ""},
      {" ;; \t ", 1, ""},
      {"", 1, ""},
      {"x;y", 2, ";y"},
      {"x ;;y", 2, ";y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "' #" + std::to_string(c.n));
    EXPECT_EQ(ExtractWord(c.text, c.n), c.word);
  }
}

TEST(Pad, CutsOnTheRightAndFills) {
  EXPECT_EQ(PadLeft("123", ' ', 2), "12");
  EXPECT_EQ(PadLeft("7", '0', 2), "07");
  EXPECT_EQ(PadLeft("", '*', 3), "***");
  EXPECT_EQ(PadLeft("abc", ' ', 0), "");
  EXPECT_EQ(PadRight("abcdef", ' ', 3), "abc");
  EXPECT_EQ(PadRight("ab", '.', 4), "ab..");
  EXPECT_EQ(PadRight("abc", '.', 3), "abc");
  // If the length were taken as a byte, 300 would count as 44 and the text would be padded instead
  // of cut.
  EXPECT_EQ(PadLeft(std::string(300, 'x'), ' ', 255).size(), 255u);
}

// Only the ends are trimmed, so the blank inside "a b" stays, and a tab is no blank.
TEST(Trim, RemovesRunsOfOneCharacter) {
  EXPECT_EQ(TrimLeftChar("  a b  ", ' '), "a b  ");
  EXPECT_EQ(TrimRightChar("  a b  ", ' '), "  a b");
  EXPECT_EQ(TrimChar("  a b  ", ' '), "a b");
  EXPECT_EQ(TrimChar("\\\\x\\", '\\'), "x");
  EXPECT_EQ(TrimChar("    ", ' '), "");
  EXPECT_EQ(TrimChar("", ' '), "");
  EXPECT_EQ(TrimChar("\tx\t", ' '), "\tx\t");
}

TEST(LastCharPos, CountsFromOne) {
  EXPECT_EQ(LastCharPos('\\', "C:\\MAIL\\USERS"), 8);
  EXPECT_EQ(LastCharPos('x', "abc"), 0);
  EXPECT_EQ(LastCharPos('a', "a"), 1);
  EXPECT_EQ(LastCharPos('a', ""), 0);
  std::string longer(300, 'a');
  // The last 'a' is at 300, out of a byte's reach; the answer is the last one within the first
  // 255.
  EXPECT_EQ(LastCharPos('a', longer), 255);
}

TEST(FixedFields, TextToFixedWritesTextAndOneNul) {
  uint8_t field[12];
  // 0xAA is neither a NUL nor a character of the texts used, so a byte still holding it was not
  // written.
  std::memset(field, 0xAA, sizeof field);
  TextToFixed("0123456789", 8, field);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 7), "0123456");
  EXPECT_EQ(field[7], 0);
  EXPECT_EQ(field[8], 0xAA);  // nothing beyond the field

  std::memset(field, 0xAA, sizeof field);
  TextToFixed("abc", 8, field);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 3), "abc");
  EXPECT_EQ(field[3], 0);
  EXPECT_EQ(field[4], 0xAA);  // the rest is left as it was

  std::memset(field, 0xAA, sizeof field);
  TextToFixed("abcdefgh", 8, field);  // exactly size: the last one gives way to the NUL
  EXPECT_EQ(FixedToText(field, 8), "abcdefg");
  EXPECT_EQ(field[8], 0xAA);

  TextToFixed("abc", 0, field);  // no room at all: nothing is written
  // This 'a' is left from the write before; a NUL stored despite size 0 would have replaced it.
  EXPECT_EQ(field[0], 'a');
}

TEST(FixedFields, FixedToTextStopsAtNulOrSize) {
  const uint8_t no_nul[4] = {'W', 'X', 'Y', 'Z'};
  EXPECT_EQ(FixedToText(no_nul, 4), "WXYZ");
  // The size ends the text even where more characters follow.
  EXPECT_EQ(FixedToText(no_nul, 2), "WX");
  const uint8_t with_nul[6] = {'a', 'b', 0, 'c', 'd', 0};
  EXPECT_EQ(FixedToText(with_nul, 6), "ab");
  const uint8_t empty[3] = {0, 'x', 'y'};
  EXPECT_EQ(FixedToText(empty, 3), "");
  // The size is looked at before the pointer, so a null field of size 0 is allowed.
  EXPECT_EQ(FixedToText(nullptr, 0), "");
}

}  // namespace

}  // namespace support
