#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_file.h"
#include "platform/dos_test_dir.h"

namespace dos {

namespace {

class FindTest : public dos_test::DosDirTest {
 protected:
  // Every name a search finds, in order; code receives the answer of the
  // first call.
  std::vector<std::string> Find(const std::string& pattern, uint8_t mask,
                                uint16_t* code = nullptr) {
    std::vector<std::string> names;
    dos::FindState state;
    dos::FindEntry entry;
    uint16_t c = dos::FindFirst(pattern, mask, state, entry);
    if (code) *code = c;
    for (; c == 0; c = dos::FindNext(state, entry)) names.push_back(entry.name);
    if (!names.empty()) {
      EXPECT_EQ(c, 18);  // the end of a search
    }
    return names;
  }
  // The names FindNames gives, sorted as a search gives them.
  static std::vector<std::string> Names(const std::string& pattern, uint8_t mask,
                                        uint16_t* code = nullptr) {
    std::vector<std::string> names;
    uint16_t c =
        dos::FindNames(pattern, mask, [&](std::string_view name) { names.emplace_back(name); });
    if (code) *code = c;
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FindTest, MasksAndWildcards) {
  Dir("base/Sub");
  Put("base/1.msg", "1");
  Put("base/2.MSG", "22");
  Put("base/10.Msg", "");
  Put("base/.3.msg", "hidden");
  Put("base/7.txt", "");
  Put("base/ro.msg", "");
  chmod(Host("base/ro.msg").c_str(), 0444);
  Dir("base/dir.msg");
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    uint8_t mask;
    V names;
  } cases[] = {
      {"C:\\BASE\\*.MSG", 0x21, V{"1.msg", "10.Msg", "2.MSG", "ro.msg"}},
      {"C:\\BASE\\*.MSG", 0x00, V{"1.msg", "10.Msg", "2.MSG", "ro.msg"}},
      {"C:\\BASE\\*.MSG", 0x23, V{".3.msg", "1.msg", "10.Msg", "2.MSG", "ro.msg"}},
      {"C:\\BASE\\*.MSG", 0x3F, V{".3.msg", "1.msg", "10.Msg", "2.MSG", "dir.msg", "ro.msg"}},
      {"C:\\BASE\\*.*", 0x10, V{"1.msg", "10.Msg", "2.MSG", "7.txt", "Sub", "dir.msg", "ro.msg"}},
      {"C:/base/?.msg", 0x21, V{"1.msg", "2.MSG"}},
      {"c:\\BASE\\SUB", 0x10, V{"Sub"}},  // a directory by any spelling
      {"c:\\BASE\\SUB", 0x23, V{}},       // not without the directory bit
      {"c:\\BASE\\2.msg", 0x23, V{"2.MSG"}},
      {"c:\\BASE\\.3.MSG", 0x21, V{}},  // hidden needs its bit
      {"c:\\BASE\\.3.MSG", 0x23, V{".3.msg"}},
      {"c:\\BASE\\*.JHR", 0x3F, V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pattern << " mask " << int(c.mask));
    uint16_t code = 0;
    EXPECT_EQ(Find(c.pattern, c.mask, &code), c.names);
    EXPECT_EQ(code, c.names.empty() ? 18 : 0);
    EXPECT_EQ(Names(c.pattern, c.mask, &code), c.names);  // the same search, names only
    EXPECT_EQ(code, c.names.empty() ? 18 : 0);
  }
}

// A search for names only takes what each entry is from the directory
// listing; a link is asked about, as the full search asks it: a link to a
// directory counts as one, a dangling link as a file.
TEST_F(FindTest, NamesOnlyTakeTheKindFromTheListingAndFollowLinks) {
  Dir("base/sub.msg");
  Put("base/1.msg", "");
  Put("target.txt", "");
  ASSERT_EQ(symlink("../target.txt", Host("base/2.msg").c_str()), 0);
  ASSERT_EQ(symlink("sub.msg", Host("base/3.msg").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("base/4.msg").c_str()), 0);
  using V = std::vector<std::string>;
  for (uint8_t mask : {uint8_t{0x21}, uint8_t{0x10}}) {
    SCOPED_TRACE(::testing::Message() << "mask " << int(mask));
    V want = mask == 0x21 ? V{"1.msg", "2.msg", "4.msg"}
                          : V{"1.msg", "2.msg", "3.msg", "4.msg", "sub.msg"};
    EXPECT_EQ(Find("C:\\BASE\\*.MSG", mask), want);
    EXPECT_EQ(Names("C:\\BASE\\*.MSG", mask), want);
  }
}

// The directory is read, and no entry of it is asked about: the calls do
// not grow with the entries.
TEST_F(FindTest, NamesOnlyCostNoCallPerEntry) {
  Dir("big");
  for (int i = 1; i <= 3000; ++i) Put("big/" + std::to_string(i) + ".msg", "");
  dos::ResetFileCallStats();
  size_t names = 0;
  ASSERT_EQ(dos::FindNames("C:\\BIG\\*.MSG", 0x21, [&](std::string_view) { ++names; }), 0);
  EXPECT_EQ(names, 3000u);
  EXPECT_LT(dos::CurrentFileCallStats().calls, 12u);
}

TEST_F(FindTest, EntryAttributesSizeAndTime) {
  Dir("d");
  Put("d/data.bin", std::string(1234, 'x'));
  Put("d/ro.txt", "");
  chmod(Host("d/ro.txt").c_str(), 0444);
  // 1996-03-05 14:07:10 local time.
  tm when{};
  when.tm_year = 96;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 10;
  when.tm_isdst = -1;
  timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(Host("d/data.bin").c_str(), times), 0);

  dos::FindState state;
  dos::FindEntry entry;
  ASSERT_EQ(dos::FindFirst("C:\\D\\DATA.BIN", 0x3F, state, entry), 0);
  EXPECT_EQ(entry.name, "data.bin");
  EXPECT_EQ(entry.size, 1234u);
  EXPECT_EQ(entry.attr, 0);
  uint32_t date = (16u << 9) | (3u << 5) | 5u;
  uint32_t time = (14u << 11) | (7u << 5) | 5u;
  EXPECT_EQ(entry.packed_time, (date << 16) | time);

  ASSERT_EQ(dos::FindFirst("C:\\D\\RO.TXT", 0x3F, state, entry), 0);
  EXPECT_EQ(entry.attr, dos::kAttrReadOnly);
  ASSERT_EQ(dos::FindFirst("C:\\D", 0x3F, state, entry), 0);
  EXPECT_EQ(entry.attr, dos::kAttrDirectory);
  EXPECT_EQ(entry.name, "d");
}

TEST_F(FindTest, MissingDirectoryAndRoots) {
  uint16_t code = 0;
  EXPECT_TRUE(Find("C:\\NOPE\\*.MSG", 0x3F, &code).empty());
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Names("C:\\NOPE\\*.MSG", 0x3F, &code).empty());
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Find("C:\\NOPE\\X.MSG", 0x3F, &code).empty());
  EXPECT_EQ(code, 3);
  Put("plain", "");
  EXPECT_TRUE(Find("C:\\PLAIN\\*.*", 0x3F, &code).empty());
  EXPECT_EQ(code, 3);  // a file on the way is no directory
  EXPECT_TRUE(Names("C:\\PLAIN\\*.*", 0x3F, &code).empty());
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Find("C:\\", 0x3F, &code).empty());
  EXPECT_EQ(code, 18);
}

TEST_F(FindTest, SearchSeesTheDirectoryAsItWasAtFindFirst) {
  Dir("d");
  Put("d/a.msg", "");
  Put("d/b.msg", "");
  dos::FindState state;
  dos::FindEntry entry;
  ASSERT_EQ(dos::FindFirst("C:\\D\\*.MSG", 0x21, state, entry), 0);
  EXPECT_EQ(entry.name, "a.msg");
  Put("d/c.msg", "");
  ASSERT_EQ(dos::FindNext(state, entry), 0);
  EXPECT_EQ(entry.name, "b.msg");
  EXPECT_EQ(dos::FindNext(state, entry), 18);
  EXPECT_EQ(dos::FindNext(state, entry), 18);
}

}  // namespace

}  // namespace dos
