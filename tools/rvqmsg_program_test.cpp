// The real rvqmsg binary: on the bases a real posting run of rvquil wrote
// (each format as the user and as the sysop base), and its errors, help and
// UTF-8 output as a user sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/area_id.h"
#include "app/post_config.h"
#include "tests/posted_reports.h"
#include "tests/sample_config.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

// Shared start for rvquil and rvqmsg: the caller gets the exit status and both output streams to
// compare. The time limit is there so that a program that hangs fails its test and does not hold
// up the run.
testkit::ProgramResult RunBinary(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd) {
  testkit::ProgramRun run;
  run.program = program;
  run.args = args;
  run.cwd = cwd;
  run.timeout_seconds = 60;
  return testkit::RunProgram(run);
}

// Hides the in-process Rvqmsg of tools_test_bases.h: code in this unnamed namespace finds this one
// first, so each call starts the binary. Moved out into rvqmsg_test, a call with one argument
// would be ambiguous between the two.
testkit::ProgramResult Rvqmsg(const std::vector<std::string>& args, const std::string& cwd = "") {
  return RunBinary(testkit::BinDir() + "/rvqmsg", args, cwd);
}

TEST(RvqmsgProgram, BasesOfAPostingRunAreSoundAndRead) {
  struct Case {
    uint8_t users;
    uint8_t sysop;
  };
  // Three runs put each format once on the user side and once on the sysop side, and the two bases
  // of a run always differ in format.
  for (const Case& c : {Case{app::kBaseTypeJam, app::kBaseTypeSquish},
                        Case{app::kBaseTypeSquish, app::kBaseTypeMsg},
                        Case{app::kBaseTypeMsg, app::kBaseTypeJam}}) {
    // to_string is needed because a streamed uint8_t prints as a character, not as its number.
    SCOPED_TRACE(std::to_string(c.users) + " " + std::to_string(c.sysop));
    testkit::TempDir dir;
    const std::string rvquil = testkit::CopyProgram("rvquil", dir.path());
    for (const char* d : {"door", "mail/users", "mail/sysop"}) {
      std::filesystem::create_directories(dir / d);
    }
    const app::PostConfig config = rvquil_test::SampleConfig(dir / "", c.users, c.sysop);
    testkit::WriteHostFile(dir / "RVQUIL.DAT", rvquil_test::RecordBytes(config));
    testkit::WriteHostFile(dir / "door/RECEIPT.1", rvquil_test::kReceipt);
    testkit::WriteHostFile(dir / "door/LASTCHG.1", rvquil_test::kLastCharge);
    // The node number of -N1 matches the ending .1 of the two report files written above.
    const testkit::ProgramResult posted = RunBinary(rvquil, {"-N1"}, dir.path());
    ASSERT_EQ(posted.exit_status, 0) << posted.err;
    // Exit status 0 alone would not show a report left behind; both files must be gone from door.
    // The checks below need the posted messages, so a failure ends the test here.
    ASSERT_TRUE(testkit::ListHostDir(dir / "door").empty()) << "a report was not posted";

    const std::string users = app::UserAreaId(config);
    const std::string sysop = app::SysopAreaId(config);
    for (const std::string& area : {users, sysop}) {
      SCOPED_TRACE(area);
      const testkit::ProgramResult r = Rvqmsg({"check", area});
      EXPECT_EQ(r.exit_status, 0) << r.out;
      // The type letter is cut off, as check prints only the path. Comparing the whole line also
      // catches warnings, which do not change the exit status.
      EXPECT_EQ(r.out, area.substr(1) + ": 1 message, 0 problems, 0 warnings\n");
      EXPECT_EQ(r.err, "");
    }

    testkit::ProgramResult r = Rvqmsg({"list", users});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Date and time are those of the run, so only their shape is tested. regex_match must cover
    // the whole output, so a second message or a stray line fails.
    static const std::regex listed(
        "  Num Date     Time  From           To             Flags Subject\n"
        "    1 \\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d Jane Sysop     John Caller    PL    "
        "Receipt for \\d\\d/\\d\\d/\\d\\d\n");
    EXPECT_TRUE(std::regex_match(r.out, listed)) << r.out;

    r = Rvqmsg({"show", users, "1"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The leading "-\n" is the end of the dashed rule under the header fields, which makes the PID
    // kludge the first line of the text.
    EXPECT_NE(r.out.find("-\n^APID: Ravenquill 1.01\n"
                         "Thank you for your order\n"
                         "Caller......: John Caller\n"
                         "Amount......: $25.00\n"
                         "\n"
                         "--- Ravenquill 1.01\n"),
              std::string::npos)
        << r.out;

    r = Rvqmsg({"show", "--json", sysop, "1"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // With false as the last argument, parse does not throw on bad input but returns a discarded
    // value, which the is_object check then reports together with the output.
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["number"], 1);
    EXPECT_EQ(j["from"], "Ravenquill");
    EXPECT_EQ(j["to"], "Jane Sysop");
    EXPECT_EQ(j["attributes"], nlohmann::json({"private", "local"}));
    EXPECT_EQ(j["kludges"], nlohmann::json({"PID: Ravenquill 1.01"}));
    // rfind with position 0 can match only at the start, so this is a prefix test; text after the
    // version in the last line is left open.
    EXPECT_EQ(j["text"].get<std::string>().rfind(
                  "Node 1 charged $25.00\n\nCard: VISA\n\n--- Ravenquill 1.01", 0),
              0u)
        << j["text"];

    // The message is addressed to "John Caller"; the lower-case spelling has to find it too.
    r = Rvqmsg({"scan", users, "john caller"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("    1 "), std::string::npos) << r.out;
  }
}

TEST(RvqmsgProgram, ErrorsHelpAndUtf8AsAUserSeesThem) {
  testkit::TempDir dir;
  testkit::ProgramResult r = Rvqmsg({"list", "J" + (dir / "none")});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "rvqmsg: no JAM base at " + (dir / "none") + "\n");
  // A command that only reads must not leave a new base behind when it finds none.
  EXPECT_TRUE(testkit::ListHostDir(dir.path()).empty());

  // This base does not exist either, yet the error is about the key: the arguments are checked
  // before the base is looked for.
  r = Rvqmsg({"lastread", "S" + (dir / "none"), "x"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err, "rvqmsg: user key 'x' is not a number from 0 up\n");

  r = Rvqmsg({});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");

  r = Rvqmsg({"--help"});
  EXPECT_EQ(r.exit_status, 0);
  // The expected text comes from the same function that is linked into this test, so only the way
  // through the binary is tested here, not the wording.
  EXPECT_EQ(r.out, tools::RvqmsgHelpText());

  // A relative AreaId is found from the current directory, as in RVQUIL.DAT.
  msgbase::RegisterAllFormats();
  // The base is written as "mail" in this process and then asked for as "fMAIL", so both the type
  // letter and the path must be found in the other case.
  ASSERT_TRUE(WriteMessages(AreaIn('F', dir.path(), "mail"), {KnownMessages()[0]}));
  r = Rvqmsg({"show", "fMAIL", "1"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("Price: 25 \xC2\xA2, caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\n"),
            std::string::npos)
      << r.out;
  // --raw skips the conversion: the cent sign stays the single byte 9B instead of C2 A2, and the
  // line ends with the stored carriage return instead of a newline.
  r = Rvqmsg({"show", "fMAIL", "1", "--raw"}, dir.path());
  EXPECT_NE(r.out.find("Price: 25 \x9B, caf\x82 \xB0\xB1\xB2\r"), std::string::npos);
}

// Every --json output is one document, as a JSON tool reads the whole of
// standard output; --json-lines is one object per line.
class RvqmsgProgramOnKnownBases : public KnownBases {};

TEST_F(RvqmsgProgramOnKnownBases, EveryJsonOutputIsOneDocument) {
  const std::string python = "/usr/bin/python3";
  const bool have_python = std::filesystem::exists(python);
  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter, std::string("users") + letter);
    const std::string empty = std::string(1, letter) + (dir_ / (std::string("empty") + letter));
    msgbase::BaseHandle base;
    // Opening creates the missing base, and closing it at once leaves one without messages for the
    // empty-list case.
    ASSERT_TRUE(msgbase::OpenArea(base, empty));
    ASSERT_TRUE(msgbase::CloseArea(base));

    struct Case {
      std::vector<std::string> args;
      size_t objects;  // in the array; 0 for show's one object
    };
    // Of the four known messages, scan finds 1 (John Caller) and 4 (Johnny). Message 3 is also to
    // the caller but already received, and 2 is to the sysop. A scan without a match still
    // succeeds and prints an empty array.
    for (const Case& c :
         {Case{{"list", "--json", area}, 4}, Case{{"list", "--json", empty}, 0},
          Case{{"scan", "--json", area, "john caller", "JOHNNY"}, 2},
          Case{{"scan", "--json", area, "Nobody"}, 0}, Case{{"show", "--json", area, "2"}, 0}}) {
      SCOPED_TRACE(c.args[0] + " " + c.args.back());
      const testkit::ProgramResult r = Rvqmsg(c.args);
      ASSERT_EQ(r.exit_status, 0) << r.err;
      const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << r.out;
      EXPECT_EQ(j.is_array(), c.args[0] != "show") << r.out;
      if (j.is_array()) {
        EXPECT_EQ(j.size(), c.objects);
      }
      // A second parser reads the same output, as json.tool fails on anything after the first
      // document. Where Python is not at this path, the check above stands alone.
      if (have_python) {
        testkit::ProgramRun tool;
        tool.program = python;
        tool.args = {"-m", "json.tool"};
        tool.input = r.out;
        const testkit::ProgramResult checked = testkit::RunProgram(tool);
        EXPECT_EQ(checked.exit_status, 0) << checked.err;
      }
    }

    const testkit::ProgramResult lines = Rvqmsg({"list", "--json-lines", area});
    ASSERT_EQ(lines.exit_status, 0) << lines.err;
    // The same objects, in the same order and spelling.
    const auto array =
        nlohmann::ordered_json::parse(Rvqmsg({"list", "--json", area}).out, nullptr, false);
    std::string expected;
    // ordered_json keeps the keys in the order they were printed; plain json would sort them, and
    // dump() would then not give the same line.
    for (const auto& object : array) expected += object.dump() + "\n";
    EXPECT_EQ(lines.out, expected);
  }
}

// Names on the command line are UTF-8, as rvqmsg prints them; the bases
// hold CP437. A name the PC cannot write is refused, not looked for.
TEST(RvqmsgProgram, ScanTakesUtf8NamesOfCp437Messages) {
  msgbase::RegisterAllFormats();
  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    const std::string area = AreaIn(letter, dir.path(), "users");
    // Two copies of one message, so that only the recipient tells them apart: bytes 82 and 81 are
    // é and ü in code page 437.
    std::vector<KnownMessage> messages(2, KnownMessages()[0]);
    messages[0].to = "Ren\x82 M\x81ller";
    messages[1].to = "Rene Muller";
    ASSERT_TRUE(WriteMessages(area, messages));

    testkit::ProgramResult r = Rvqmsg({"scan", "--json", area, "Ren\xC3\xA9 M\xC3\xBCller"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_array()) << r.out;
    // One match means that accented letters are not folded to plain ones: "Rene Muller" in message
    // 2 is a different name.
    ASSERT_EQ(j.size(), 1u) << r.out;
    EXPECT_EQ(j[0]["number"], 1);
    EXPECT_EQ(j[0]["to"], "Ren\xC3\xA9 M\xC3\xBCller");
    // The alias too, and the plain ASCII name finds only its own message.
    r = Rvqmsg({"scan", area, "Nobody", "REN\xC3\xA9 M\xC3\xBCLLER"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The newline in front ties the number to the start of a row, so digits elsewhere in the list
    // cannot match.
    EXPECT_NE(r.out.find("\n    1 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\n    2 "), std::string::npos) << r.out;

    // The é could be converted, but the euro sign cannot, and one such character refuses the whole
    // name before anything is printed.
    r = Rvqmsg({"scan", area, "Ren\xC3\xA9 \xE2\x82\xAC"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "rvqmsg: the name 'Ren\xC3\xA9 \xE2\x82\xAC' has no CP437 form: U+20AC is not in "
              "code page 437\n");
  }
}

}  // namespace
}  // namespace rvqmsg_test
