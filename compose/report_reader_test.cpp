/*
 * Runs ReportReader over files written to a temporary directory. ReadAll takes one reader from
 * Open through repeated ReadLine calls to the end of the file or an error, and the tests compare
 * the lines and code it hands back. Between them they cover line ends, the split of long lines,
 * files larger than the reader's buffer, and failures of open and read.
 */
#include "compose/report_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace compose {

namespace {

struct ReadResult {
  std::vector<std::string> lines;
  uint16_t error = 0;
};

ReadResult ReadAll(const std::string& name) {
  ReadResult r;
  ReportReader reader;
  r.error = reader.Open(name);
  if (r.error != 0) return r;
  for (;;) {
    std::string line;
    bool got = false;
    r.error = reader.ReadLine(line, got);
    // An error leaves before push_back, so r keeps the lines read earlier together with the code.
    if (r.error != 0 || !got) break;
    r.lines.push_back(line);
  }
  return r;
}

using Lines = std::vector<std::string>;

TEST(ReportReaderTest, LineEndsAndEndOfFile) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"lf only", "one\ntwo\n\nthree\n", {"one", "two", "", "three"}},
      {"lone cr", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"ctrl-z ends the file", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
      {"ctrl-z at a line start", "one\r\n\x1a\r\nmore\r\n", {"one"}},
      {"ctrl-z alone", "\x1a", {}},
      {"nul is a character", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"eight-bit bytes", "\xb0\xdb\xff\r\n", {"\xb0\xdb\xff"}},
  };
  testkit::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::WriteHostFile(dir / "REPORT", c.bytes);
    ReadResult r = ReadAll(dir / "REPORT");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.lines, c.lines);
  }
}

// No byte of a long line is lost: it comes as pieces of 255 characters, and
// a line that ends just at 255 (or 510) gives no empty piece behind it.
TEST(ReportReaderTest, LongLinesGoOnAsTheNextLines) {
  testkit::TempDir dir;
  std::string longline(300, 'x');
  longline[254] = 'E';  // the 255th character, the last of the first piece
  longline[255] = 'F';  // the first of the second
  const std::string twice(510, 'b');
  for (const char* end : {"\r\n", "\n", "\r"}) {
    // For the lone CR, end[1] is the literal's closing NUL, so looking at it stays in range.
    SCOPED_TRACE(end[0] == '\r' ? (end[1] == '\n' ? "crlf" : "cr") : "lf");
    // The 300 characters split into 255 and 45, the 510 into two full pieces, and the 256 into 255
    // and a single c; "after" stands behind Ctrl-Z and must not appear.
    testkit::WriteHostFile(dir / "REPORT", std::string(255, 'a') + end + longline + end + twice +
                                               end + std::string(256, 'c') + "\x1A" + "after");
    ReadResult r = ReadAll(dir / "REPORT");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.lines,
              (Lines{std::string(255, 'a'), longline.substr(0, 255), longline.substr(255),
                     twice.substr(0, 255), twice.substr(255), std::string(255, 'c'), "c"}));
  }
}

TEST(ReportReaderTest, LinesSpanningBufferRefills) {
  testkit::TempDir dir;
  std::string bytes;
  Lines expected;
  for (size_t i = 0; i < 500; ++i) {
    // The 0 to 36 dots vary the line length, so buffer edges fall at different places in a line;
    // the whole is 13,719 bytes, over three buffers of 4096.
    expected.push_back("line " + std::to_string(i) + std::string(i % 37, '.'));
    bytes += expected.back() + "\r\n";
  }
  testkit::WriteHostFile(dir / "REPORT", bytes);
  EXPECT_EQ(ReadAll(dir / "REPORT").lines, expected);
}

TEST(ReportReaderTest, MissingFileAndReadErrorAreReported) {
  testkit::TempDir dir;
  EXPECT_NE(ReadAll(dir / "NOPE").error, 0);

  std::string bytes;
  // 12,000 bytes cannot fit in one 4096-byte buffer, so a later read can fail after some lines
  // have already come out.
  for (int i = 0; i < 1000; ++i) bytes += "0123456789\r\n";
  testkit::WriteHostFile(dir / "RECEIPT.1", bytes);
  dos::ClearFaults();
  dos::ArmFault({dos::FileCall::kRead, "RECEIPT.*", 2, 100, false});
  ReadResult r = ReadAll(dir / "RECEIPT.1");
  dos::ClearFaults();
  EXPECT_EQ(r.error, 100);
  // Lines from before the fault are kept, but the file must not look complete.
  EXPECT_FALSE(r.lines.empty());
  EXPECT_LT(r.lines.size(), 1000u);
}

}  // namespace

}  // namespace compose
