// rvqmsg check: sound bases of every format pass; each kind of damage the
// checks name is found in a base damaged just so, and makes the status 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/crc32.h"
#include "tests/testkit/le_bytes.h"
#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

namespace fs = std::filesystem;

using testkit::Get32;
using testkit::Put32;

// Changes a file in place: edit gets its bytes.
void Patch(const std::string& path, const std::function<void(std::string&)>& edit) {
  // ASSERT_TRUE leaves only Patch, not the test that called it, so a missing file is recorded as a
  // failure and the case runs on.
  ASSERT_TRUE(testkit::HostFileExists(path)) << path;
  // The whole file is read, edited in memory and written back, so edit may also change its length,
  // as the cases that append bytes do.
  std::string bytes = testkit::ReadHostFile(path);
  edit(bytes);
  testkit::WriteHostFile(path, bytes);
}

// One run of check, its lines sorted by prefix. Problems, warnings and notes are kept without
// their prefix; fixes keep theirs, so that "fix: " and "fix cannot: " can still be told apart in
// the one list.
struct CheckResult {
  int status = -1;
  std::vector<std::string> problems, warnings, notes;
  std::vector<std::string> fixes;  // what fix would change, or cannot repair
  std::string summary;
};

// Runs the command and sorts its output for the tests to compare. The first line without a known
// prefix is taken as the summary, and a further one fails the test. Any text on the error stream
// fails it too.
CheckResult Check(const std::string& area) {
  const Output o = Rvqmsg({"check", area});
  EXPECT_EQ(o.err, "");
  CheckResult r;
  r.status = o.status;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 matches only at the start of the line. The number given to substr is
    // the length of the prefix: 9 for "problem: " and "warning: ", 6 for "note: ".
    if (line.rfind("problem: ", 0) == 0)
      r.problems.push_back(line.substr(9));
    else if (line.rfind("warning: ", 0) == 0)
      r.warnings.push_back(line.substr(9));
    else if (line.rfind("note: ", 0) == 0)
      r.notes.push_back(line.substr(6));
    else if (line.rfind("fix: ", 0) == 0 || line.rfind("fix cannot: ", 0) == 0)
      r.fixes.push_back(line);
    else if (r.summary.empty())
      r.summary = line;
    else
      ADD_FAILURE() << "a line after the summary: " << line;
  }
  return r;
}

class CheckBases : public KnownBases {};

// Walks the format table's own letters, so a format added there is tested here as well. Each base
// gets its own name, such as "soundJ", to keep the rounds apart.
TEST_F(CheckBases, SoundBasesPass) {
  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter, std::string("sound") + letter);
    CheckResult r = Check(area);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
    EXPECT_EQ(r.summary, area.substr(1) + ": 4 messages, 0 problems, 0 warnings");

    // Deleting keeps a base sound.
    msgbase::BaseHandle base;
    // The base has to be closed again before the second Check, which reads the files and not this
    // object. Deleting one of the four messages must bring the count in the summary down to 3
    // without any problem.
    ASSERT_TRUE(msgbase::OpenArea(base, area));
    base->SeekFrom(3);
    base->ReadHeader();
    base->DeleteMessage();
    ASSERT_TRUE(msgbase::CloseArea(base));
    r = Check(area);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.summary, area.substr(1) + ": 3 messages, 0 problems, 0 warnings");
  }
}

// The JAM files of a known base and where its records lie.
struct JamFiles {
  // An index entry is 8 bytes, the recipient CRC and then the header offset, and messages count
  // from 1: for message 3 the offset is read at 8 * 2 + 4 = 20. The index file is read anew on
  // each call, so a damaged index would give the damaged offset.
  std::string jhr, jdx, jdt;
  uint32_t HeaderOffset(size_t number) const {
    return Get32(testkit::ReadHostFile(jdx), 8 * (number - 1) + 4);
  }
};

// Each case damages a fresh base in one way and compares the whole list of problems, so a
// follow-on finding fails it as much as a missing one. The damage function returns the expected
// lines itself, because offsets and file sizes are known only once the base is written.
TEST_F(CheckBases, EachKindOfJamDamageIsNamed) {
  struct Case {
    const char* name;
    // Damages the base; answers the problems it must give.
    std::function<std::vector<std::string>(const JamFiles&)> damage;
  };
  const std::vector<Case> cases = {
      {"header file shorter than the base header",
       [](const JamFiles& f) {
         // The cut takes away all the message headers too, yet only the short base header may be
         // reported.
         fs::resize_file(f.jhr, 100);
         return std::vector<std::string>{
             "the header file is 100 bytes, shorter than the 1024-byte base header"};
       }},
      {"base header signature",
       [](const JamFiles& f) {
         // The signature is "JAM" and a zero byte; this turns the M into an X.
         Patch(f.jhr, [](std::string& b) { b[2] = 'X'; });
         return std::vector<std::string>{"the base header has no JAM signature"};
       }},
      {"active count against the index",
       [](const JamFiles& f) {
         // The active message count lies at offset 12 of the base header.
         Patch(f.jhr, [](std::string& b) { Put32(b, 12, 9); });
         return std::vector<std::string>{
             "the base header counts 9 active messages, the index holds 4"};
       }},
      {"index file not of whole entries",
       [](const JamFiles& f) {
         // Four entries of 8 bytes make 32, and three stray bytes make 35. The whole entries
         // before them must still pass.
         Patch(f.jdx, [](std::string& b) { b += "abc"; });
         return std::vector<std::string>{
             "the index file is 35 bytes, not a whole number of 8-byte entries"};
       }},
      {"header offset outside the header file",
       [](const JamFiles& f) {
         // Offset 12 of the index is the header offset of entry 2. The new value lies inside the
         // file but leaves only 10 bytes, too few for the 76-byte fixed header, so the check has
         // to look at where a header ends and not just where it starts.
         const uint32_t size = static_cast<uint32_t>(fs::file_size(f.jhr));
         Patch(f.jdx, [&](std::string& b) { Put32(b, 8 + 4, size - 10); });
         return std::vector<std::string>{
             "message 2: its header offset " + std::to_string(size - 10) +
             " lies outside the headers of the " + std::to_string(size) + "-byte header file"};
       }},
      {"header offset inside the base header",
       [](const JamFiles& f) {
         // Offset 100 is inside the file but within the first 1024 bytes, which belong to the base
         // header.
         Patch(f.jdx, [&](std::string& b) { Put32(b, 4, 100); });
         return std::vector<std::string>{
             "message 1: its header offset 100 lies outside the "
             "headers of the " +
             std::to_string(fs::file_size(f.jhr)) + "-byte header file"};
       }},
      {"message header signature",
       [](const JamFiles& f) {
         const uint32_t at = f.HeaderOffset(3);
         Patch(f.jhr, [&](std::string& b) { b[at] = 'X'; });
         return std::vector<std::string>{"message 3: no header signature at offset " +
                                         std::to_string(at)};
       }},
      {"message number in the header",
       [](const JamFiles& f) {
         // The message number lies at offset 48 of a message header; message 2 now claims to be 7
         // while its place in the index is unchanged.
         const uint32_t at = f.HeaderOffset(2);
         Patch(f.jhr, [&](std::string& b) { Put32(b, at + 48, 7); });
         return std::vector<std::string>{"message 2: its header holds the number 7"};
       }},
      {"recipient CRC of the index entry",
       [](const JamFiles& f) {
         // Only the CRC in the index changes. The header still names John Caller, and the check
         // has to compute the CRC of that name to see the difference.
         Patch(f.jdx, [](std::string& b) { Put32(b, 0, support::JamNameCrc("Someone Else")); });
         return std::vector<std::string>{
             "message 1: its index entry carries another recipient CRC than that of "
             "'John Caller'"};
       }},
      {"subfields past the end of the header file",
       [](const JamFiles& f) {
         // Offset 8 of a message header holds the total length of its subfields. 0x40000000 is
         // 1073741824, the number in the expected line.
         const uint32_t at = f.HeaderOffset(4);
         Patch(f.jhr, [&](std::string& b) { Put32(b, at + 8, 0x40000000); });
         return std::vector<std::string>{
             "message 4: its subfields (1073741824 bytes) run past the end of the header file"};
       }},
      {"a subfield past the end of its header",
       [](const JamFiles& f) {
         // The last subfield of message 1 claims more data than its header has.
         const uint32_t at = f.HeaderOffset(1);
         std::string b = testkit::ReadHostFile(f.jhr);
         // The subfields start right after the 76-byte fixed header.
         const uint32_t area = at + 76;
         const uint32_t size = Get32(b, at + 8);
         uint32_t last = area;
         // Each subfield is an 8-byte head, with the data length at offset 4, and then its data.
         // With area 1100, size 30 and data of 4 and 10 bytes, p goes 1100, 1112, 1130 and stops,
         // leaving last at 1112.
         for (uint32_t p = area; p + 8 <= area + size; p += 8 + Get32(b, p + 4)) last = p;
         // The id is the low two bytes of the head, low byte first. The casts to uint8_t keep a
         // byte above 127 from being extended with its sign.
         const uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(b[last]) |
                                                   static_cast<uint8_t>(b[last + 1]) << 8);
         // The total length in the header stays as it was, so only this subfield overruns.
         // Enlarging an earlier one would also shift where the following ones are read.
         Put32(b, last + 4, Get32(b, last + 4) + 50);
         testkit::WriteHostFile(f.jhr, b);
         return std::vector<std::string>{"message 1: subfield " + std::to_string(id) +
                                         " runs past the end of its header"};
       }},
      {"text range past the text file",
       [](const JamFiles& f) {
         // Offset 60 of a message header is where the text starts in the text file and offset 64
         // is its length. Only the length is changed, so the expected line names the true start.
         const uint32_t at = f.HeaderOffset(4);
         std::string b = testkit::ReadHostFile(f.jhr);
         const uint32_t text_at = Get32(b, at + 60);
         Put32(b, at + 64, 100000);
         testkit::WriteHostFile(f.jhr, b);
         return std::vector<std::string>{"message 4: its text (100000 bytes at " +
                                         std::to_string(text_at) + ") runs past the end of the " +
                                         std::to_string(fs::file_size(f.jdt)) + "-byte text file"};
       }},
      {"missing text file",
       [](const JamFiles& f) {
         // The headers still point at their texts, but the lost file must be reported once, not
         // again for each message.
         fs::remove(f.jdt);
         return std::vector<std::string>{"the text file " + f.jdt.substr(0, f.jdt.size() - 4) +
                                         ".jdt cannot be opened (code 2)"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that no damage carries over to the next.
    testkit::TempDir dir;
    const std::string area = AreaIn('J', dir.path(), "users");
    ASSERT_TRUE(WriteMessages(area, KnownMessages()));
    const JamFiles files{dir / "users.jhr", dir / "users.jdx", dir / "users.jdt"};
    // The damage must be done before Check, and its answer is kept because it was worked out from
    // the files at that moment.
    const std::vector<std::string> expected = c.damage(files);
    const CheckResult r = Check(area);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.problems, expected);
    // The comma is part of the text sought, so "1 problem," does not match a wrong "1 problems,".
    EXPECT_NE(r.summary.find(std::to_string(expected.size()) +
                             (expected.size() == 1 ? " problem," : " problems,")),
              std::string::npos)
        << r.summary;
  }
}

// A message deleted by a tool that only marks its header keeps its index
// entry; the active count without it is sound.
TEST_F(CheckBases, JamHeaderMarkedDeletedIsNotActive) {
  const std::string area = MakeKnownBase('J');
  const std::string jdx = dir_ / "users.jdx";
  const std::string jhr = dir_ / "users.jhr";
  // Entry 2 of the index, whose header offset is at 8 + 4 = 12.
  const uint32_t at = Get32(testkit::ReadHostFile(jdx), 8 + 4);
  Patch(jhr, [&](std::string& b) {
    // 0x80000000 is the deleted bit of the attributes at offset 52; the OR keeps the other bits.
    // The active count at offset 12 goes from 4 to 3 with it, as such a tool would leave it. The
    // index still has four entries, so the check must read the headers to arrive at 3.
    Put32(b, at + 52, Get32(b, at + 52) | 0x80000000u);
    Put32(b, 12, 3);
  });
  const CheckResult r = Check(area);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.problems, std::vector<std::string>{});
  EXPECT_EQ(r.summary, area.substr(1) + ": 3 messages, 0 problems, 0 warnings");
}

// Damage here is mostly a matter of file names, so the expected lines can be written out in the
// table. Problems make the status 1; warnings and notes leave it 0. All three lists are compared,
// the empty ones too, so a finding under the wrong heading fails the case.
TEST_F(CheckBases, EachKindOfMsgDamageIsNamed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    int status;
    std::vector<std::string> problems, warnings, notes;
  };
  // The source file stays, and the copy holds a complete message, so that only its name can be at
  // fault. The case functions hold this by reference, so it must outlive the table.
  auto copy = [](const std::string& dir, const std::string& from, const std::string& to) {
    testkit::WriteHostFile(dir + "/" + to, testkit::ReadHostFile(dir + "/" + from));
  };
  const std::vector<Case> cases = {
      {"a number written with leading zeros",
       [&](const std::string& d) { copy(d, "1.msg", "007.MSG"); },
       1,
       {"007.MSG counts as message 7, but readers look for 7.MSG and do not find it"},
       {},
       {}},
      {"a name in mixed case",
       [&](const std::string& d) { fs::rename(d + "/4.msg", d + "/4.Msg"); },
       1,
       {"4.Msg counts as message 4, but readers look for 4.MSG and do not find it"},
       {},
       {}},
      {"two files of one number",
       [&](const std::string& d) {
         // With the untouched 2.msg that makes three names for one number. The one expected line
         // lists them in byte order, where capitals come before small letters, and 02.msg gets no
         // separate line for its leading zero. The case needs a file system that tells 2.MSG from
         // 2.msg.
         copy(d, "2.msg", "2.MSG");
         copy(d, "2.msg", "02.msg");
       },
       1,
       {"message 2 is held by 3 files (02.msg, 2.MSG, 2.msg); readers open one of them"},
       {},
       {}},
      {"numbers the number set cannot hold",
       [&](const std::string& d) {
         // Values just outside the range at both ends, and a negative one: 31999, used in a later
         // case, is still a message number. The findings are expected as -3, 0, 32000, not in the
         // order the files are made here.
         copy(d, "1.msg", "0.MSG");
         copy(d, "1.msg", "32000.MSG");
         copy(d, "1.msg", "-3.msg");
       },
       1,
       {"-3.msg stands for number -3, which the number set cannot hold: no reader sees it",
        "0.MSG stands for number 0, which the number set cannot hold: no reader sees it",
        "32000.MSG stands for number 32000, which the number set cannot hold: no reader sees it"},
       {},
       {}},
      {"a file shorter than its header",
       [](const std::string& d) { testkit::WriteHostFile(d + "/5.msg", std::string(100, 'x')); },
       1,
       {"5.msg is 100 bytes, shorter than the 190-byte message header"},
       {},
       {}},
      {"a directory under a message name",
       [](const std::string& d) { fs::create_directory(d + "/9.MSG"); },
       1,
       {"9.MSG is a directory: message 9 can never be stored"},
       {},
       {}},
      {"no number left",
       [&](const std::string& d) { copy(d, "1.msg", "31999.msg"); },
       1,
       {"message 31999 exists: no number is left for a new message"},
       {},
       {}},
      {"a compose file left behind",
       [](const std::string& d) {
         // A name of eight digits without extension, as long as the bare 190-byte header, gives a
         // warning and leaves the status 0.
         testkit::WriteHostFile(d + "/48151623", std::string(190, '\0'));
       },
       0,
       {},
       {"48151623 (190 bytes) is a message left behind while it was composed"},
       {}},
      {"a name that is no number",
       [&](const std::string& d) { copy(d, "1.msg", "README.MSG"); },
       0,
       {},
       {},
       {"README.MSG names no message number; readers pass over it"}},
      {"hidden and other files are no messages",
       [&](const std::string& d) {
         // Each name misses by one trait: a leading dot, another extension, and seven digits
         // without extension where the case above has eight. None may give even a note.
         copy(d, "1.msg", ".7.MSG");
         copy(d, "1.msg", "7.TXT");
         copy(d, "1.msg", "1234567");
       },
       0,
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const std::string area = AreaIn('F', dir.path(), "users");
    ASSERT_TRUE(WriteMessages(area, KnownMessages()));
    // The message files lie in a directory named after the base, so the damage gets that directory
    // and not the temporary one.
    c.damage(dir / "users");
    const CheckResult r = Check(area);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.problems, c.problems);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.notes, c.notes);
  }
}

// The Squish structures are checked by the base's own checker; rvqmsg
// prints what it finds and exits 1 on an error, 0 on notes alone.
TEST_F(CheckBases, SquishFindingsArePrinted) {
  // Only a part of each finding is given, as the full lines belong to the Squish checker; the test
  // therefore searches the lines and does not compare whole lists.
  struct Case {
    const char* name;
    std::function<void(const std::string& sqd, const std::string& sqi)> damage;
    const char* finding;  // part of a problem line, or of a note when status is 0
    int status;
  };
  const std::vector<Case> cases = {
      {"num_msg against the index",
       [](const std::string& sqd, const std::string&) {
         // num_msg is at offset 4 and high_msg at offset 8. Both are raised to 5 so that they
         // still agree with each other and differ only from the index.
         Patch(sqd, [](std::string& b) {
           Put32(b, 4, 5);
           Put32(b, 8, 5);
         });
       },
       "the index holds 4 entries, num_msg is 5", 1},
      {"a frame without its id",
       [](const std::string& sqd, const std::string& sqi) {
         // Index entries are 12 bytes and start with the frame offset, so offset 12 gives the
         // frame of message 2. Its first bytes are the frame id, and clearing one of them is
         // enough to spoil it.
         const uint32_t frame = Get32(testkit::ReadHostFile(sqi), 12);
         Patch(sqd, [&](std::string& b) { b[frame] = 0; });
       },
       "has no frame id", 1},
      {"umsgid not below uid",
       [](const std::string& sqd, const std::string&) {
         // uid, at offset 20, is the next umsgid to be given out, so each stored one must be below
         // it. The four messages have used up to 4, and a uid of 4 would give that number again.
         Patch(sqd, [](std::string& b) { Put32(b, 20, 4); });
       },
       "has umsgid 4, not below uid 4", 1},
      {"index order against the chain",
       [](const std::string&, const std::string& sqi) {
         // Swaps the first two 12-byte entries whole. Each still describes a real frame, so only
         // the comparison with the chain of frames can show the wrong order.
         Patch(sqi,
               [](std::string& b) { std::swap_ranges(b.begin(), b.begin() + 12, b.begin() + 12); });
       },
       "index entry 1 points at", 1},
      {"space after end_frame is a note",
       [](const std::string& sqd, const std::string&) {
         // Bytes beyond end_frame belong to no frame, so they are worth a note but do not make the
         // base unsound.
         Patch(sqd, [](std::string& b) { b += std::string(64, '\0'); });
       },
       "the data file goes on after end_frame", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const std::string area = AreaIn('S', dir.path(), "sysop");
    ASSERT_TRUE(WriteMessages(area, KnownMessages()));
    c.damage(dir / "sysop.sqd", dir / "sysop.sqi");
    const CheckResult r = Check(area);
    EXPECT_EQ(r.status, c.status);
    // A status of 0 means the finding is expected among the notes, otherwise among the problems.
    const std::vector<std::string>& lines = c.status == 0 ? r.notes : r.problems;
    bool found = false;
    for (const std::string& line : lines)
      found = found || line.find(c.finding) != std::string::npos;
    EXPECT_TRUE(found) << c.finding;
    if (c.status == 0) {
      // For a note the list of problems must be empty as well; for the damage cases further
      // problems are allowed beside the one sought.
      EXPECT_EQ(r.problems, std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace rvqmsg_test
