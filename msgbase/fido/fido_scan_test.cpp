// The directory scan, seeking over the number set, the mail scan, deleting,
// counting and the last-read file of a *.MSG base.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"
#include "msgbase/fido/msg_number_set.h"

namespace msgbase {

namespace {

using fido_test::FidoTest;
using fido_test::MessageBytes;
using fido_test::MessageWithText;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class FidoScanTest : public FidoTest {
 protected:
  // Walks the base the way a reader does: seek to the first message at or above 1, then step until
  // the position stops being valid. The numbers come back in the order the seeks produce them, so
  // comparing the result checks ascending order too. The walk moves the base's position and leaves
  // it invalid.
  std::vector<int32_t> Present(FidoMessageBase& base) {
    std::vector<int32_t> numbers;
    for (base.SeekFrom(1); base.PositionValid(); base.SeekNextMsg())
      numbers.push_back(base.GetMsgNumber());
    return numbers;
  }
  // Writes message n with fixed sender, subject and date, so that only the recipient and the
  // attribute word vary between the mail scan's cases.
  void PutTo(int n, const std::string& to, uint16_t attributes = 0) {
    Put(std::to_string(n) + ".MSG",
        MessageBytes("From", to, "Subj", "05 Mar 96  14:07:00", attributes, std::string(1, '\0')));
  }
};

// Hidden, odd-named and out-of-range entries next to real messages.
TEST_F(FidoScanTest, TheScanTakesOnlyPlainFilesNumbered1To31999) {
  // The number is read from the name as a value: 007 is 7, +9 is 9, and the extension may be in
  // lower case. The files are put out of numeric order, as 10 comes before 7 and 9, yet the scan
  // must list them ascending.
  for (const char* name : {"1.MSG", "2.MSG", "10.MSG", "12.msg", "007.MSG", "+9.MSG"})
    Put(name, MessageWithText(name));
  // Near misses: 0 and 32000 lie just outside the range, 99999999999 does not fit in 32 bits, 007A
  // is not a number to its end, and 15.MSG.BAK has .MSG only in the middle.
  for (const char* name :
       {"README.MSG", "7.TXT", ".3.MSG", ".4", "0.MSG", "32000.MSG", "70000.MSG", "007A.MSG",
        "-5.MSG", "99999999999.MSG", "15.MSG.BAK", "13", "ab.cd.MSG"}) {
    Put(name, MessageWithText(name));
  }
  std::filesystem::create_directory(HostFile("4.MSG"));  // a directory is no message
  auto base = OpenedBase();
  EXPECT_EQ(Present(*base), (std::vector<int32_t>{1, 2, 7, 9, 10, 12}));
  EXPECT_EQ(base->GetHighestNumber(), 12);
  EXPECT_EQ(base->CountMessages(), 6);
  // The active count follows the highest number, gaps included: 12 here, although only 6 messages
  // exist.
  EXPECT_EQ(base->GetActiveCount(), 12);
}

TEST_F(FidoScanTest, AnEmptyDirectoryHasNoMessages) {
  Put("notes.txt", "x");
  auto base = OpenedBase();
  EXPECT_EQ(base->GetHighestNumber(), 0);
  EXPECT_EQ(base->CountMessages(), 0);
  EXPECT_EQ(base->GetActiveCount(), 0);
  base->SeekFrom(1);
  EXPECT_FALSE(base->PositionValid());
}

TEST_F(FidoScanTest, AMissingDirectoryDoesNotOpen) {
  auto base = FidoMessageBase::Make();
  base->SetBasePath(dir_ / "nowhere");
  EXPECT_FALSE(base->BaseExists());
  // Opening does not make the directory. CreateBase does, and the same object can then be opened.
  EXPECT_EQ(base->OpenBase(), kFidoNoBaseDir);
  EXPECT_EQ(base->CreateBase(200, 10), 0);
  EXPECT_TRUE(base->BaseExists());
  EXPECT_EQ(base->OpenBase(), 0);
}

TEST_F(FidoScanTest, TheNumberSetKeepsToItsBits) {
  MsgNumberSet set;
  // The set holds bits 0 to 32007, which is 4001 whole bytes, wider than the 1 to 31999 that
  // Present accepts. HasBit and Present therefore differ at 0 and at 32000.
  for (int32_t n : {0, 1, 8, 31999, 32000, 32007}) set.Add(n);
  for (int32_t n : {-1, 32008, kMax, kMin}) set.Add(n);  // no bit for these
  EXPECT_EQ(set.Count(), 6);
  EXPECT_EQ(set.Highest(), 32007);
  EXPECT_TRUE(set.HasBit(0));
  EXPECT_FALSE(set.Present(0));
  EXPECT_TRUE(set.Present(31999));
  EXPECT_FALSE(set.Present(32000));  // beyond what a scan recognises
  set.Remove(32007);
  // Removing a number that has no bit changes nothing: the count falls from 6 to 5 for 32007
  // alone.
  set.Remove(kMin);
  EXPECT_EQ(set.Highest(), 32000);
  EXPECT_EQ(set.Count(), 5);
}

TEST_F(FidoScanTest, SeekingOverGaps) {
  for (int n : {2, 5, 9}) Put(std::to_string(n) + ".MSG", MessageWithText("m"));
  auto base = OpenedBase();
  // The steps share one base and run in order, each starting where the one before it landed.
  // "next" gives 9 only because "from 5" left the position on 5, so inserting or moving a step
  // changes the results after it.
  struct Step {
    const char* name;
    std::function<void(FidoMessageBase&)> move;
    int32_t lands_on;
  } steps[] = {
      {"from 1", [](FidoMessageBase& b) { b.SeekFrom(1); }, 2},
      {"from 5", [](FidoMessageBase& b) { b.SeekFrom(5); }, 5},
      {"next", [](FidoMessageBase& b) { b.SeekNextMsg(); }, 9},
      {"next past the last", [](FidoMessageBase& b) { b.SeekNextMsg(); }, 0},
      {"from 10", [](FidoMessageBase& b) { b.SeekFrom(10); }, 0},
      {"from 9", [](FidoMessageBase& b) { b.SeekFrom(9); }, 9},
      {"previous", [](FidoMessageBase& b) { b.SeekPrevMsg(); }, 5},
      {"previous again", [](FidoMessageBase& b) { b.SeekPrevMsg(); }, 2},
      {"previous before the first", [](FidoMessageBase& b) { b.SeekPrevMsg(); }, 0},
      {"previous from 0", [](FidoMessageBase& b) { b.SeekPrevMsg(); }, 0},
      {"from 0", [](FidoMessageBase& b) { b.SeekFrom(0); }, 2},
      {"from the lowest number", [](FidoMessageBase& b) { b.SeekFrom(kMin); }, 2},
      {"from the highest number", [](FidoMessageBase& b) { b.SeekFrom(kMax); }, 0},
      {"previous from the highest",
       [](FidoMessageBase& b) {
         // SetPosition puts the position at the end of the range without a seek, and stepping back
         // must still find 9, the highest message.
         b.SetPosition(kMax);
         b.SeekPrevMsg();
       },
       9},
      {"next from the lowest",
       [](FidoMessageBase& b) {
         b.SetPosition(kMin);
         b.SeekNextMsg();
       },
       2},
      {"previous from a negative",
       [](FidoMessageBase& b) {
         // Below the first message there is nothing to step back to, so the result is 0 and not a
         // lower negative number.
         b.SetPosition(-3);
         b.SeekPrevMsg();
       },
       0},
      {"position is taken as given", [](FidoMessageBase& b) { b.SetPosition(7); }, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.move(*base);
    EXPECT_EQ(base->GetMsgNumber(), s.lands_on);
    // 0 is the only landing here that counts as invalid. Position 7 is valid without a file, so
    // validity does not prove that a message exists.
    EXPECT_EQ(base->PositionValid(), s.lands_on != 0);
  }
  EXPECT_TRUE(base->GetDeletedFlag());  // 7 has no file
}

TEST_F(FidoScanTest, TheMailScanFindsUnreceivedMailToTheNameOrAlias) {
  PutTo(1, "JOE USER");
  PutTo(2, "Someone Else");
  PutTo(3, "joe user");
  PutTo(4, "Joe User", 0x0004);  // received already
  PutTo(5, "");
  PutTo(6, "The Joe");
  PutTo(7, "Joe User");
  auto base = OpenedBase();
  // The number set still lists 7 because it was filled at opening. The mail scan has to pass over
  // a message whose file is gone.
  std::remove(HostFile("7.MSG").c_str());  // gone since the scan of the directory
  struct Case {
    const char* name;
    const char* alias;
    std::vector<int32_t> hits;
  } cases[] = {
      {"Joe User", "", {1, 3, 5}},  // an empty alias matches an empty recipient
      {"joe user", "the joe", {1, 3, 6}},
      {"Nobody", "Nobody", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> hits;
    // BeginMailScan starts over for each case, although the previous scan ran the same base to its
    // end.
    for (base->BeginMailScan(c.name, c.alias); base->MailScanHit(); base->NextMailScan()) {
      hits.push_back(base->GetMsgNumber());
    }
    EXPECT_EQ(hits, c.hits);
  }
}

TEST_F(FidoScanTest, DeletingAMessage) {
  for (int n = 1; n <= 3; ++n) Put(std::to_string(n) + ".MSG", MessageWithText("m"));
  auto base = OpenedBase();
  base->SetPosition(3);
  base->ReadHeader();  // open while it is deleted
  base->DeleteMessage();
  EXPECT_FALSE(testkit::HostFileExists(HostFile("3.MSG")));
  EXPECT_EQ(base->CountMessages(), 2);
  // Deleting leaves the position on the deleted number, and the deleted flag is what tells that
  // its message is gone.
  EXPECT_EQ(base->GetMsgNumber(), 3);
  EXPECT_TRUE(base->GetDeletedFlag());
  EXPECT_EQ(base->GetActiveCount(), 2);  // it moves the position
  base->SetPosition(3);
  base->DeleteMessage();  // again: nothing changes
  EXPECT_EQ(base->CountMessages(), 2);
  EXPECT_EQ(testkit::ListHostDir(dir_.path()), (std::vector<std::string>{"1.MSG", "2.MSG"}));
  base->SetPosition(kMax);
  base->DeleteMessage();  // outside the set: ignored
  EXPECT_EQ(base->CountMessages(), 2);
}

TEST_F(FidoScanTest, TheLastReadFile) {
  auto base = OpenedBase();
  const std::string file = "lastread.nx";
  EXPECT_EQ(base->GetLastReadFor(5), 0);
  EXPECT_FALSE(testkit::HostFileExists(HostFile(file)));
  base->SetLastReadFor(5, 42);
  // Each key owns a 16-bit word, low byte first, at byte 2 * key. Key 5 is bytes 10 and 11, so the
  // first write makes a file of 12 bytes with the words before it zero.
  std::string want(12, '\0');
  want[10] = 42;
  EXPECT_EQ(Get(file), want);
  EXPECT_EQ(base->GetLastReadFor(5), 42);
  base->SetLastReadFor(1, 0x12345);  // the low 16 bits
  // 0x12345 is cut to 0x2345, stored as 0x45 then 0x23 at bytes 2 and 3, the word of key 1.
  want[2] = 0x45, want[3] = 0x23;
  EXPECT_EQ(Get(file), want);
  EXPECT_EQ(base->GetLastReadFor(1), 0x2345);
  EXPECT_EQ(base->GetLastReadFor(6), 0);  // beyond the end
  base->SetLastReadFor(-1, 9);            // no word for such keys
  base->SetLastReadFor(kMax, 9);
  EXPECT_EQ(base->GetLastReadFor(-1), 0);
  EXPECT_EQ(base->GetLastReadFor(kMax), 0);
  // Keys without a word neither changed a byte nor made the file longer.
  EXPECT_EQ(Get(file), want);
}

TEST_F(FidoScanTest, ReadingAKeyBeyondAShortFileLeavesItAlone) {
  // Three words, for keys 0 to 2. The length is given because the bytes contain zeros, which would
  // end the string early. Key 3 would start at byte 6, right at the end, and reading it gives 0
  // without extending the file.
  Put("LASTREAD.NX", std::string("\x01\x00\x02\x00\x03\x00", 6));
  auto base = OpenedBase();
  EXPECT_EQ(base->GetLastReadFor(0), 1);
  EXPECT_EQ(base->GetLastReadFor(2), 3);
  EXPECT_EQ(base->GetLastReadFor(3), 0);
  EXPECT_EQ(Get("LASTREAD.NX"), std::string("\x01\x00\x02\x00\x03\x00", 6));
}

}  // namespace

}  // namespace msgbase
