// Damaged message files from other software: truncated, without NULs, very
// large, random bytes. Reading them must end, stay inside every buffer and
// give the documented or empty values; the file must be left as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"

namespace msgbase {

namespace {

using fido_test::FidoTest;
using fido_test::MessageWithText;

// Checks limits and progress rather than exact contents, so one helper serves both the hand-made
// cases and the random files.
class FidoBadInputTest : public FidoTest {
 protected:
  // Reads message 1 every way there is, with a bound on every loop that a
  // sound reader stays well inside.
  void ReadEveryWay(const std::string& bytes) {
    Put("1.MSG", bytes);
    auto base = OpenedBase();
    // The ten spare passes leave room for files with little or no text. With zero bytes the bound
    // is 10, so a reader that never reaches the end is stopped after 11 passes, and the count of
    // 11 then fails the check.
    const size_t bound = bytes.size() + 10;
    for (base->BeginMailScan("Nobody", ""); base->MailScanHit(); base->NextMailScan()) {
    }
    base->SetPosition(1);
    base->ReadHeader();
    // A name field is 36 bytes and the subject 72, each with its NUL. A field filled to the brim
    // without a NUL must therefore still be cut to 35 or 71 characters instead of running on into
    // the next field.
    EXPECT_LE(base->GetSenderName().size(), 35u);
    EXPECT_LE(base->GetRecipientName().size(), 35u);
    EXPECT_LE(base->GetSubjectText().size(), 71u);
    EXPECT_LE(base->GetMsgIdText().size(), 255u);
    const std::string date = base->GetDateText();
    const std::string time = base->GetTimeText();
    EXPECT_TRUE(date.size() == 8 || date.empty()) << date;
    EXPECT_TRUE(time.size() == 5 || time.empty()) << time;
    // 0 and 65535 are the ends of the parameter's range. A width of 0 must still move forward
    // through the text, and 65535 must not lift the limit of 254 characters a line.
    for (uint16_t max_len :
         {uint16_t{0}, uint16_t{1}, uint16_t{7}, uint16_t{79}, uint16_t{65535}}) {
      base->BeginTextRead();
      size_t lines = 0;
      while (!base->AtTextEnd() && lines <= bound) {
        EXPECT_LE(base->ReadLine(max_len).size(), 254u);
        ++lines;
      }
      EXPECT_LE(lines, bound) << "ReadLine(" << max_len << ") does not end";
    }
    // Each pass has to rewind first: the loop before it left the text at its end, so without this
    // the next loop would run zero times and check nothing.
    base->BeginTextRead();
    size_t chars = 0;
    while (!base->AtTextEnd() && chars <= bound) {
      base->ReadChar();
      ++chars;
    }
    EXPECT_LE(chars, bound);
    base->BeginTextRead();
    size_t body = 0;
    while (!base->AtTextEnd() && body <= bound) {
      base->ReadBodyLine(79);
      ++body;
    }
    EXPECT_LE(body, bound);
    // Destroying the base before the comparison means that anything written during its release
    // would show up as a difference too.
    base.reset();
    EXPECT_EQ(Get("1.MSG"), bytes);
  }
};

TEST_F(FidoBadInputTest, DamagedFilesReadSafely) {
  const std::string full = MessageWithText("Hello\r\x01INTL 2:250/10 1:100/20\rbye\r");
  // Cuts at 186, 187 and 190 bytes stop before the attributes, inside them and right after the
  // header. Literals are split before FLAGS because F is a hex digit and would otherwise join the
  // \x01 escape.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"zero length", ""},
      {"cut in the names", full.substr(0, 50)},
      {"cut before the attributes", full.substr(0, 186)},
      {"cut in the attributes", full.substr(0, 187)},
      {"header only", full.substr(0, 190)},
      {"text without a NUL", full.substr(0, full.size() - 1)},
      {"no NUL anywhere", std::string(190, '\xFF') + "text\r\x01"
                                                     "FLAGS DIR\r"},
      {"one long line", MessageWithText(std::string(100000, 'x'))},
      {"long words and blanks",
       MessageWithText(std::string(600, 'y') + " " + std::string(600, 'z'))},
      {"only line ends", MessageWithText(std::string(5000, '\r'))},
      {"only LFs and soft returns",
       std::string(190, '\0') + std::string(3000, '\n') + std::string(3000, '\x8D')},
      {"a huge kludge line", MessageWithText("\x01MSGID: " + std::string(5000, 'm') + " " +
                                             std::string(5000, 'n') + "\r")},
      {"kludges without words", MessageWithText("\x01\r\x01INTL\r\x01TOPT\r\x01MSGID:\r\x01"
                                                "FLAGS\r")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadEveryWay(c.bytes);
  }
}

TEST_F(FidoBadInputTest, AFileWithoutAHeaderReadsAsEmpty) {
  Put("1.MSG", "short");
  auto base = OpenedBase();
  base->SetPosition(1);
  base->ReadHeader();
  // The five bytes present fall in the first field and are still returned; the fields behind them
  // have no bytes in the file.
  EXPECT_EQ(base->GetSenderName(), "short");
  EXPECT_EQ(base->GetRecipientName(), "");
  EXPECT_EQ(base->GetCostValue(), 0);
  EXPECT_EQ(base->GetDateText(), "00-00-00");  // an empty field is twenty blanks
  EXPECT_FALSE(base->GetPrivateFlag());
  EXPECT_EQ(base->ReadLine(79), "");
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(FidoBadInputTest, RandomFilesReadSafely) {
  // The fixed seed repeats the same sequence on each run, so the round number in a failure's trace
  // is enough to find its file again.
  std::mt19937 random(20261222);
  // Bytes the readers treat specially come more often than others.
  const std::string special =
      std::string("\0\r\n\x01\x8D :;\t", 10) + "INTLTOPTFMPTFLAGSDIRMSGID0123456789";
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Both ends are included, so some files are empty or shorter than the 190-byte header while
    // others carry text.
    std::string bytes(std::uniform_int_distribution<size_t>(0, 1500)(random), '\0');
    for (char& b : bytes) {
      // About one byte in three is drawn from all 256 values, the rest from special. The length of
      // 10 there takes in the literal's closing NUL, so NUL holds two of its 45 places.
      b = random() % 3 == 0 ? static_cast<char>(random() & 0xFF)
                            : special[random() % special.size()];
    }
    ReadEveryWay(bytes);
  }
}

}  // namespace

}  // namespace msgbase
