// Command lines rvqmsg refuses, bases it cannot use, and that it never
// creates a base or writes one unless told to store a last-read number.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"
#include "tools/rvqmsg.h"
#include "tools/tools_test_bases.h"

using msgbase::kBaseFormatLetters;

namespace rvqmsg_test {
namespace {

// Adds nothing to KnownBases but a suite name of its own. GoogleTest builds a new fixture object
// for each test, so dir_ and the bases made in one test do not reach the next.
class Errors : public KnownBases {};

// Runs a table of command lines, each with the exact text expected after the "rvqmsg: " prefix.
TEST_F(Errors, BadCommandLinesGiveOneLineAndStatusTwo) {
  // A real base, so that a line with a good area is refused for the reason in its row and not
  // because the base is missing.
  const std::string area = MakeKnownBase('J');
  // The type letter and 129 characters of path, one more than the 128 that are allowed.
  const std::string long_path = std::string(1, 'J').append(129, 'x');
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Some rows have more than one thing wrong and so fix which is told: "--from" given twice is
  // named although --to and --subject are missing too, and a bare "post" is told of AREAID before
  // its options. "-1" has to reach the number reader as an operand, not be taken for an unknown
  // option. A lone \x82 or \x94 is not valid UTF-8, while the euro sign is, but has no CP437 form.
  // The escape byte in "bad\x1b[2Jid" must come out as "?", so that it cannot steer the terminal.
  const std::vector<Case> cases = {
      {{}, "no command given (rvqmsg --help lists them)"},
      {{"frob", area}, "unknown command 'frob' (rvqmsg --help lists them)"},
      {{"LIST", area}, "unknown command 'LIST' (rvqmsg --help lists them)"},
      {{"list"}, "list needs AREAID"},
      {{"show", area}, "show needs NUMBER"},
      {{"scan", area}, "scan needs NAME"},
      {{"lastread", area}, "lastread needs KEY"},
      {{"check"}, "check needs AREAID"},
      {{"list", area, "extra"}, "too many arguments for list: 'extra'"},
      {{"show", area, "1", "2"}, "too many arguments for show: '2'"},
      {{"lastread", area, "1", "2", "3"}, "too many arguments for lastread: '3'"},
      {{"show", area, "1x"}, "message number '1x' is not a number from 1 up"},
      {{"show", area, "0"}, "message number '0' is not a number from 1 up"},
      {{"show", area, "-1"}, "message number '-1' is not a number from 1 up"},
      {{"show", area, " 1"}, "message number ' 1' is not a number from 1 up"},
      {{"show", area, "$1F"}, "message number '$1F' is not a number from 1 up"},
      {{"show", area, "2147483648"}, "message number '2147483648' is not a number from 1 up"},
      {{"show", area, ""}, "message number '' is not a number from 1 up"},
      {{"lastread", area, "k"}, "user key 'k' is not a number from 0 up"},
      {{"lastread", area, "1", "1.5"}, "last-read number '1.5' is not a number from 0 up"},
      {{"scan", area, ""}, "scan needs a NAME that is not empty"},
      {{"scan", area, "Ren\xC3\xA9 \xE2\x82\xAC"},
       "the name 'Ren\xC3\xA9 \xE2\x82\xAC' has no CP437 form: U+20AC is not in code page 437"},
      {{"scan", area, "Emoji \xF0\x9F\x98\x80"},
       "the name 'Emoji \xF0\x9F\x98\x80' has no CP437 form: U+1F600 is not in code page 437"},
      {{"scan", area, "Jane", "Ren\x82"}, "the alias is not UTF-8 text"},
      {{"scan", area, "Ren\x82\x1b[2J"}, "the name is not UTF-8 text"},
      {{"list", area, "--frob"}, "unknown option '--frob' (rvqmsg --help lists them)"},
      {{"list", area, "--raw"}, "list takes no --raw"},
      {{"check", area, "--json"}, "check takes no --json"},
      {{"lastread", area, "1", "--json"}, "lastread takes no --json"},
      {{"show", area, "1", "--json", "--raw"}, "show takes --json or --raw, not both"},
      {{"show", area, "1", "--json-lines", "--raw"}, "show takes --json-lines or --raw, not both"},
      {{"list", area, "--json", "--json-lines"}, "list takes --json or --json-lines, not both"},
      {{"check", area, "--json-lines"}, "check takes no --json-lines"},
      {{"list", "X/tmp"}, "bad AreaId 'X/tmp': it starts with a type letter F, J or S"},
      {{"list", ""}, "bad AreaId '': it starts with a type letter F, J or S"},
      {{"list", "J"}, "bad AreaId 'J': no base path after the type letter"},
      {{"list", long_path}, "bad AreaId: the base path is longer than 128 characters"},
      {{"list", "bad\x1b[2Jid"}, "bad AreaId 'bad?[2Jid': it starts with a type letter F, J or S"},
      {{"post"}, "post needs AREAID"},
      {{"post", area}, "post needs --from NAME"},
      {{"post", area, "--from", "Jane", "--subject", "s"}, "post needs --to NAME"},
      {{"post", area, "--from", "Jane", "--to", "John"}, "post needs --subject TEXT"},
      {{"post", area, "--from", "", "--to", "John", "--subject", "s"},
       "post needs a --from NAME that is not empty"},
      {{"post", area, "--from", "Jane", "--to", "", "--subject", "s"},
       "post needs a --to NAME that is not empty"},
      {{"post", area, "--to", "John", "--subject", "s", "--from"}, "--from needs NAME"},
      {{"post", area, "--subject"}, "--subject needs TEXT"},
      {{"post", area, "--from", "A", "--from", "B"}, "--from is given twice"},
      {{"post", area, "--from", "A", "--to", "B", "--subject", "s", "a.txt", "b.txt"},
       "too many arguments for post: 'b.txt'"},
      {{"post", area, "--from", "A", "--to", "B", "--subject", "s", "--json"},
       "post takes no --json"},
      {{"post", area, "--from", "A", "--to", "B", "--subject", "s", "--raw"},
       "post takes no --raw"},
      {{"post", area, "--from", "A", "--to", "B", "--subject", "5 \xE2\x82\xAC"},
       "--subject '5 \xE2\x82\xAC' has no CP437 form: U+20AC is not in code page 437"},
      {{"post", area, "--from", "J\x94rg", "--to", "B", "--subject", "s"},
       "--from is not UTF-8 text"},
      {{"list", area, "--from", "Jane"}, "list takes no --from"},
      {{"show", area, "1", "--private"}, "show takes no --private"},
      {{"scan", area, "Jane", "--create"}, "scan takes no --create"},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Brackets around each argument keep an empty or blank one visible when a case fails: the row
    // with an empty message number ends in "[]".
    for (const std::string& a : c.args) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    const Output o = Rvqmsg(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // Compares the whole stream, so a second line, a missing newline or a usage text after the
    // message fails the case.
    EXPECT_EQ(o.err, "rvqmsg: " + c.err + "\n");
  }
}

// First checks that each way of asking leads to the same text, then that the text holds the key
// phrases.
TEST_F(Errors, HelpDocumentsEveryCommandAndOption) {
  // "list --help" lacks its AREAID and would otherwise be refused with status 2; the help has to
  // win over the missing operand. "help" works as a bare word although it has no row among the
  // commands.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}, {"list", "--help"}}) {
    const Output o = Rvqmsg(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, tools::RvqmsgHelpText());
  }
  const std::string help = tools::RvqmsgHelpText();
  // Searched for as plain parts of the text, these also fix the order of the operands and the
  // square brackets around an optional one, as in "lastread AREAID KEY [NUMBER]".
  for (const char* word : {"list AREAID", "show AREAID NUMBER", "scan AREAID NAME [ALIAS]",
                           "lastread AREAID KEY [NUMBER]", "check AREAID", "post AREAID",
                           "--from NAME", "--to NAME", "--subject TEXT", "--private", "--create",
                           "--json", "--json-lines", "--raw", "Exit status"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// Missing bases are errors, and asking about them creates nothing: not the
// directory, not a file, not even for lastread with a number or for post
// without --create.
TEST_F(Errors, MissingBasesAreNeverCreated) {
  // The format names as the error line prints them, by type letter.
  const std::map<char, std::string> format = {{'F', "*.MSG"}, {'J', "JAM"}, {'S', "Squish"}};
  for (char letter : kBaseFormatLetters) {
    // at() throws for a letter that is not in the map, so a format added to kBaseFormatLetters
    // fails here instead of being compared with an empty name.
    const std::string& name = format.at(letter);  // a new format's name goes above
    // The first path lacks only the base itself, its parent being there; the second lacks the
    // directories above it as well, which a command might create on the way to the base.
    for (const std::string& where : {dir_ / "nothere", dir_ / "no/such/dir/base"}) {
      const std::string area = std::string(1, letter) + where;
      // The list mixes queries with the two that would write, lastread with a number and post.
      // post is given /dev/null as its FILE because without one it would read the standard input
      // of the test run.
      for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
               {"list", area},
               {"show", area, "1"},
               {"scan", area, "Jane"},
               {"lastread", area, "1"},
               {"lastread", area, "1", "5"},
               {"check", area},
               {"post", area, "--from", "A", "--to", "B", "--subject", "s", "/dev/null"}}) {
        SCOPED_TRACE(args[0] + " " + area);
        const Output o = Rvqmsg(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        // The path is printed without the type letter, which the format's name stands in for.
        EXPECT_EQ(o.err, "rvqmsg: no " + name + " base at " + where + "\n");
      }
    }
  }
  // Looked at once, after every format, path and command has run: anything one of them left, even
  // a lone "no" directory, would still be there.
  EXPECT_TRUE(testkit::ListHostDir(dir_.path()).empty());
}

// A base whose files cannot be opened or read is an error, told as such.
TEST_F(Errors, UnopenableBaseIsAnError) {
  const std::string jam = MakeKnownBase('J', "jam");
  // A missing index file is made again (a cut creation); a directory in
  // its place is not.
  std::filesystem::remove(dir_ / "jam.jdx");
  // The index file has to be removed first, since create_directory cannot make a directory where a
  // regular file stands.
  std::filesystem::create_directory(dir_ / "jam.jdx");
  Output o = Rvqmsg({"list", jam});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // substr(1) drops the type letter, as the message names the base by its path alone.
  EXPECT_EQ(o.err, "rvqmsg: the base " + jam.substr(1) + " cannot be opened (code 5)\n");

  const std::string squish = MakeKnownBase('S', "sq");
  // Armed only after MakeKnownBase has written the base, which needs its own files to open. The
  // fault is aimed at opening the *.SQD file, so the files on disk stay whole and only the open
  // fails.
  dos::ArmFault({dos::FileCall::kOpen, "*.SQD", 1, 100, true});
  o = Rvqmsg({"show", squish, "1"});
  // Cleared before the checks, so that the fault covers this one command and nothing that runs
  // later.
  dos::ClearFaults();
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // rfind with position 0 tests for a prefix: the number after "code " is left open here, while
  // the JAM case above expects exactly 5.
  EXPECT_EQ(o.err.rfind("rvqmsg: the base " + squish.substr(1) + " cannot be opened (code ", 0), 0u)
      << o.err;
}

// Everything but lastread with a number leaves every byte of a base as it
// was, and adds no file.
TEST_F(Errors, ReadingCommandsWriteNothing) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    // A directory for each format, holding nothing but this base, so the snapshot has no other
    // files in it.
    testkit::TempDir dir;
    const std::string area = AreaIn(letter, dir.path(), "base");
    // Stops the test when the base was not written; commands that leave an empty directory
    // unchanged would prove nothing.
    ASSERT_TRUE(WriteMessages(area, KnownMessages()));
    // Maps the path of each regular file to its bytes, so comparing two snapshots finds changed
    // content as well as files added or removed.
    auto snapshot = [&] {
      std::map<std::string, std::string> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (e.is_regular_file())
          files[e.path().string()] = testkit::ReadHostFile(e.path().string());
      }
      return files;
    };
    const auto before = snapshot();
    // lastread stands here without a number, as the query; with one it writes, which the next test
    // covers.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list", area},
                                               {"list", area, "--json"},
                                               {"scan", area, "Johnny", "--json-lines"},
                                               {"show", area, "1"},
                                               {"show", area, "4", "--json"},
                                               {"show", area, "1", "--raw"},
                                               {"scan", area, "John Caller", "Johnny"},
                                               {"lastread", area, "7"},
                                               {"check", area}}) {
      SCOPED_TRACE(args[0]);
      EXPECT_EQ(Rvqmsg(args).status, 0);
      // Compared after each command and not once at the end, so the trace names the one that
      // wrote.
      EXPECT_EQ(snapshot(), before);
    }
  }
}

// Follows one key through its life: unset, stored, replaced, with a second key as the control.
TEST_F(Errors, LastReadIsStoredAndReadBack) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    // The letter goes into the name because the three bases share dir_: lrF, lrJ and lrS.
    const std::string area = MakeKnownBase(letter, std::string("lr") + letter);
    // A key that was never stored reads as 0, not as an error.
    EXPECT_EQ(Rvqmsg({"lastread", area, "5"}).out, "0\n");
    Output o = Rvqmsg({"lastread", area, "5", "3"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "last-read number of key 5 is now 3\n");
    // A second store must replace the 3 and not be refused or kept beside it; the read after it
    // expects 4.
    EXPECT_EQ(Rvqmsg({"lastread", area, "5", "4"}).status, 0);
    EXPECT_EQ(Rvqmsg({"lastread", area, "5"}).out, "4\n");
    // Key 0 was never written and must still answer 0 after the stores to key 5.
    EXPECT_EQ(Rvqmsg({"lastread", area, "0"}).out, "0\n");
  }
  // A *.MSG base keeps 16 bits: a larger number does not arrive, and says so.
  const std::string fido = MakeKnownBase('F', "fido16");
  const Output o = Rvqmsg({"lastread", fido, "2", "70000"});
  // The mismatch counts as a failure: status 2, and no "is now" line on the output.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // 4464 is what is left of 70000 in 16 bits: 70000 - 65536. The message gives both the number
  // asked for and the one the base returns, so the user sees what is stored.
  EXPECT_EQ(o.err,
            "rvqmsg: the last-read number 70000 of key 2 could not be stored (the base answers "
            "4464)\n");
}

}  // namespace
}  // namespace rvqmsg_test
