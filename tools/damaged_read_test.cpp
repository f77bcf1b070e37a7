// list and show on damaged bases: what can be read is shown, what cannot is
// said on standard error, and the status is 2. Never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

namespace fs = std::filesystem;

// The file of that name in the directory, in whatever letter case it was made.
std::string FileNamed(const std::string& dir, const std::string& name) {
  for (const std::string& entry : testkit::ListHostDir(dir)) {
    if (entry.size() == name.size() &&
        std::equal(entry.begin(), entry.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return dir + "/" + entry;
    }
  }
  ADD_FAILURE() << "no " << name << " in " << dir;
  return dir + "/" + name;
}

void PutDwordAt(const std::string& path, size_t at, uint32_t value) {
  std::string bytes = testkit::ReadHostFile(path);
  ASSERT_GE(bytes.size(), at + 4) << path;
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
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
    PutDwordAt(FileNamed(dir_.path(), name + c.index_file), c.offset_field, 0x7FFF0000);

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
  for (char letter : std::string("FJS")) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(1, letter) + " round " + std::to_string(round));
      testkit::TempDir dir;
      const std::string area = std::string(1, letter) + (dir / "base");
      {
        BaseHandle base;
        ASSERT_TRUE(OpenArea(base, area));
        for (const KnownMessage& m : KnownMessages()) {
          Compose(*base, m);
          ASSERT_EQ(base->SaveMessage(), 0);
        }
        ASSERT_TRUE(CloseArea(base));
      }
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
