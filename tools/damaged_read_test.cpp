// list and show on damaged bases: what can be read is shown, what cannot is
// said on standard error, and the status is 2. Never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/testkit/le_bytes.h"
#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

namespace fs = std::filesystem;

void PutDwordAt(const std::string& path, size_t at, uint32_t value) {
  std::string bytes = testkit::ReadHostFile(path);
  ASSERT_GE(bytes.size(), at + 4) << path;
  testkit::Put32(bytes, at, value);
  testkit::WriteHostFile(path, bytes);
}

const char kListHead[] = "  Num Date     Time  From           To             Flags Subject\n";
const char kLine1[] = "    1 03-05-96 14:07 Jane Sysop     John Caller    PL    Your receipt\n";
const char kLine3[] = "    3 01-15-97 08:00 Jane Sysop     JOHN CALLER    RS    An older one\n";
const char kLine4[] =
    "    4 06-30-98 12:30 A Very Long Se Johnny         H     A subject that is much\n";

class DamagedRead : public KnownBases {};

// Message 2's index entry points past the end of the file that should hold
// its header.
TEST_F(DamagedRead, AHeaderThatCannotBeReadIsReported) {
  struct Case {
    char letter;
    std::string index_file;  // under the base name
    size_t offset_field;     // of entry 2
  };
  for (const Case& c : {Case{'J', ".jdx", 8 + 4}, Case{'S', ".sqi", 12}}) {
    SCOPED_TRACE(c.letter);
    const std::string name = std::string("base") + c.letter;
    const std::string area = MakeKnownBase(c.letter, name);
    const std::string index = testkit::FindHostFile(dir_.path(), name + c.index_file);
    ASSERT_FALSE(index.empty()) << name << c.index_file;
    PutDwordAt(index, c.offset_field, 0x7FFF0000);

    Output o = Rvqmsg({"list", area});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, std::string(kListHead) + kLine1 + kLine3 + kLine4);
    EXPECT_EQ(o.err, "rvqmsg: a message after 1 cannot be read\n");

    // The array holds the others and is closed all the same.
    o = Rvqmsg({"list", area, "--json"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "rvqmsg: a message after 1 cannot be read\n");
    const nlohmann::json listed = nlohmann::json::parse(o.out, nullptr, false);
    ASSERT_TRUE(listed.is_array()) << o.out;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1]["number"], 3);

    o = Rvqmsg({"show", area, "2"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "rvqmsg: no readable message 2 in " + area.substr(1) + "\n");

    o = Rvqmsg({"show", area, "3"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Subject:     An older one\n"), std::string::npos);
  }
}

// Random damage to every file of a base: rvqmsg answers, whatever it says.
TEST_F(DamagedRead, RandomDamageNeverCrashesOrHangs) {
  std::mt19937 random(20240611);
  for (char letter : msgbase::kBaseFormatLetters) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(1, letter) + " round " + std::to_string(round));
      testkit::TempDir dir;
      const std::string area = AreaIn(letter, dir.path(), "base");
      ASSERT_TRUE(WriteMessages(area, KnownMessages()));
      for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (!e.is_regular_file() || fs::file_size(e.path()) == 0) continue;
        std::string bytes = testkit::ReadHostFile(e.path().string());
        for (int hits = 0; hits < 6; ++hits) {
          bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        if (round % 3 == 2) bytes.resize(random() % bytes.size());
        testkit::WriteHostFile(e.path().string(), bytes);
      }
      for (const std::vector<std::string>& args :
           std::vector<std::vector<std::string>>{{"list", area},
                                                 {"list", area, "--json"},
                                                 {"show", area, "1"},
                                                 {"show", area, "3", "--json"},
                                                 {"show", area, "2", "--raw"},
                                                 {"scan", area, "John Caller", "Johnny"},
                                                 {"scan", area, "John Caller", "--json"},
                                                 {"check", area}}) {
        const Output o = Rvqmsg(args);
        EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 2) << args[0];
        // Whatever went wrong is told in whole lines.
        EXPECT_TRUE(o.err.empty() || o.err.back() == '\n') << args[0];
        // and --json stays one document, closed after what could be read.
        if (args.back() == "--json" && !o.out.empty()) {
          EXPECT_FALSE(nlohmann::json::parse(o.out, nullptr, false).is_discarded()) << o.out;
        }
      }
    }
  }
}

}  // namespace
}  // namespace rvqmsg_test
