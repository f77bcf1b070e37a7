// --json of list, show and scan: the whole output is one JSON document (an
// array of messages, or show's one object); --json-lines gives the same
// objects one per line. Each carries the fields of the message, texts
// decoded from CP437.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tools_test_bases.h"

using msgbase::kBaseFormatLetters;

namespace rvqmsg_test {
namespace {

using nlohmann::json;

// The output as one document: nothing before or after it.
json ParseDocument(const std::string& out) {
  // With exceptions off, a fault gives a discarded value that the check can report along with the
  // output. Text after the end of the document is a fault too, so two objects in a row would not
  // pass.
  json j = json::parse(out, nullptr, /*allow_exceptions=*/false);
  EXPECT_FALSE(j.is_discarded()) << out;
  return j;
}

// Each line has to parse alone, so a blank line or an object spread over several lines fails. A
// bad line is reported and the reading goes on.
std::vector<json> ParseLines(const std::string& out) {
  std::vector<json> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(j.is_discarded()) << line;
    EXPECT_TRUE(j.is_object()) << line;
    objects.push_back(j);
  }
  return objects;
}

class JsonOutput : public KnownBases {};

TEST_F(JsonOutput, ListCarriesEveryMessage) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter);
    const Output o = Rvqmsg({"list", "--json", area});
    ASSERT_EQ(o.status, 0) << o.err;
    const json array = ParseDocument(o.out);
    ASSERT_TRUE(array.is_array()) << o.out;
    const std::vector<json> objects(array.begin(), array.end());
    const Output lines = Rvqmsg({"list", "--json-lines", area});
    ASSERT_EQ(lines.status, 0) << lines.err;
    // Comparing whole vectors checks the order and every field at once, so the detailed checks
    // below need to look at only one of the two forms.
    EXPECT_EQ(ParseLines(lines.out), objects);
    const std::vector<KnownMessage> known = KnownMessages();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(objects.size(), known.size());
    for (size_t i = 0; i < known.size(); ++i) {
      SCOPED_TRACE(i);
      const json& j = objects[i];
      EXPECT_EQ(j["number"], i + 1);
      EXPECT_EQ(j["from"], known[i].from);
      EXPECT_EQ(j["to"], known[i].to);
      EXPECT_EQ(j["subject"], known[i].subject);
      EXPECT_EQ(j["date"], known[i].date);
      // Squish times carry seconds, so "14:07" is expected as "14:07:00" there.
      EXPECT_EQ(j["time"], letter == 'S' ? known[i].time + ":00" : known[i].time);
      EXPECT_EQ(j["attributes"], json(known[i].flags));
      EXPECT_EQ(j["orig"], "1:100/20");
      // Only the second message, at index 1, is addressed to 1:100/20.
      EXPECT_EQ(j["dest"], i == 1 ? "1:100/20" : "1:100/30");
      EXPECT_EQ(j["reply_to"], known[i].reply_to);
      // For Squish the cost is expected as 0 whatever the message was written with.
      EXPECT_EQ(j["cost"], letter == 'S' ? 0 : known[i].cost);
      EXPECT_FALSE(j.contains("text"));
    }
  }
}

TEST_F(JsonOutput, ShowAddsKludgesAndTextDecoded) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter);
    const Output o = Rvqmsg({"show", area, "1", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const json j = ParseDocument(o.out);
    ASSERT_TRUE(j.is_object()) << o.out;
    // With a single object the two options must give the same bytes.
    EXPECT_EQ(Rvqmsg({"show", area, "1", "--json-lines"}).out, o.out);
    EXPECT_EQ(j["number"], 1);
    EXPECT_EQ(j["from"], "Jane Sysop");
    EXPECT_EQ(j["attributes"], json({"private", "local"}));
    EXPECT_EQ(j["kludges"], json({"PID: Ravenquill 1.01", "MSGID: 1:100/20 12ab34ef"}));
    EXPECT_EQ(j["text"],
              "Thank you for your order\nPrice: 25 \u00A2, caf\u00E9 \u2591\u2592\u2593\n");
    // For Squish the field is empty although the same MSGID stands in the kludges above.
    EXPECT_EQ(j["msgid"], letter == 'S' ? "" : "1:100/20 12ab34ef");
  }
}

// Names in CP437 and control bytes come out as the characters they are,
// escaped by the JSON writer, never as raw bytes that break the line.
TEST_F(JsonOutput, EightBitAndControlBytesAreDecoded) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = AreaIn(letter, dir_.path(), "odd");
    KnownMessage m = KnownMessages()[0];
    m.from = "J\x94rg \x8E\x99";  // Jörg ÄÖ
    m.to = "Quote\" \\ back";
    // The literal is split because C is a hexadecimal digit: written together, "\x01C" would be
    // read as one escape. The 0x01 byte marks a kludge and is not part of the text expected below.
    m.kludges = {
        "\x01"
        "CHRS: IBMPC 2"};
    m.lines = {"tab\there \x1b[0m", "line two"};
    ASSERT_TRUE(WriteMessages(area, {m}));
    for (const char* command : {"list", "show", "scan"}) {
      std::vector<std::string> args = {command, area, "--json"};
      if (args[0] == "show") args.push_back("1");
      // The name is given in another case than the one stored, so scan has to match it regardless
      // of case, quote and backslash included.
      if (args[0] == "scan") args.push_back("quote\" \\ BACK");
      const Output o = Rvqmsg(args);
      ASSERT_EQ(o.status, 0) << o.err;
      json document = ParseDocument(o.out);
      if (args[0] != "show") {
        ASSERT_TRUE(document.is_array()) << o.out;
      } else {
        // The one object of show is wrapped in an array so that the checks below serve all three
        // commands.
        document = json::array({document});
      }
      const std::vector<json> objects(document.begin(), document.end());
      ASSERT_EQ(objects.size(), 1u) << command;
      EXPECT_EQ(objects[0]["from"], "J\u00F6rg \u00C4\u00D6");
      EXPECT_EQ(objects[0]["to"], "Quote\" \\ back");
      if (args[0] == "show") {
        EXPECT_EQ(objects[0]["kludges"], json({"CHRS: IBMPC 2"}));
        // The tab and the escape byte come back as control characters, not as their PC glyphs.
        EXPECT_EQ(objects[0]["text"], "tab\there \x1b[0m\nline two");
      }
    }
  }
}

}  // namespace
}  // namespace rvqmsg_test
