#include "msgbase/base_formats.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"

namespace msgbase {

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

// Every row holds all that the program asks of its format, so that a row
// with a field left out fails here rather than in a posting run: a letter
// and a name of its own, its files' extensions, a maker that builds an
// object the opener hands out, a checker and a text limit.
TEST(BaseFormats, EveryRowIsComplete) {
  RegisterAllFormats();
  std::set<char> letters;
  std::set<std::string> tags;
  for (size_t i = 0; i < kBaseFormats.size(); ++i) {
    const BaseFormat& format = kBaseFormats[i];
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_TRUE(format.letter >= 'A' && format.letter <= 'Z') << format.letter;
    EXPECT_TRUE(letters.insert(format.letter).second) << "a letter of another row";
    EXPECT_EQ(kBaseFormatLetters[i], format.letter);
    EXPECT_EQ(BaseFormatIndex(format.letter), i);
    ASSERT_NE(format.name, nullptr);
    const std::string tag = BaseFormatTag(format);
    EXPECT_NE(tag, "") << "no letter or digit in the name";
    EXPECT_TRUE(tags.insert(tag).second) << "the name of another row";
    ASSERT_NE(format.extensions[0], nullptr) << "no extension";
    bool ended = false;
    for (const char* extension : format.extensions) {
      if (extension == nullptr) {
        ended = true;
        continue;
      }
      EXPECT_FALSE(ended) << "an extension after the last";
      EXPECT_EQ(extension[0], '.') << extension;
    }
    EXPECT_NE(format.checker, nullptr);
    EXPECT_GT(format.max_text_bytes, 0u);
    ASSERT_NE(format.maker, nullptr);
    const std::unique_ptr<MessageBase> made(format.maker());
    EXPECT_NE(made, nullptr);
    BaseHandle base;
    EXPECT_TRUE(MakeBase(base, std::string(1, format.letter) + "users"));
  }
}

}  // namespace

}  // namespace msgbase
