/*
 * Runs one table of letters through the pointer lookup, the index lookup and the tag, and checks
 * that they agree.
 */
#include "msgbase/base_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A type letter names its format in either case; no other letter names one.
TEST(BaseFormats, LettersInEitherCaseFindTheirFormat) {
  struct Case {
    char letter;
    const char* name;  // nullptr: no format
    const char* tag;
  };
  const Case cases[] = {
      {'F', "*.MSG", "MSG"}, {'f', "*.MSG", "MSG"},     {'J', "JAM", "JAM"},
      {'j', "JAM", "JAM"},   {'S', "Squish", "Squish"}, {'s', "Squish", "Squish"},
      {'M', nullptr, ""},    {'?', nullptr, ""},        {'\0', nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    const BaseFormat* format = FindBaseFormat(c.letter);
    if (c.name == nullptr) {
      EXPECT_EQ(format, nullptr);
      EXPECT_EQ(BaseFormatIndex(c.letter), kBaseFormats.size());
      // No format means no tag to compare, so the row ends here.
      continue;
    }
    // ASSERT rather than EXPECT: the lines below dereference the pointer.
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->name, c.name);
    EXPECT_EQ(BaseFormatTag(*format), c.tag);
    // Compares addresses: the lookup must return the table's own entry.
    EXPECT_EQ(&kBaseFormats[BaseFormatIndex(c.letter)], format);
  }
}

}  // namespace
