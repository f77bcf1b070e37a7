// Composing *.MSG messages: the bytes every setter and text operation
// leaves in the saved file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"
#include "msgbase/opener.h"
#include "platform/file_faults.h"

namespace msgbase {

namespace {

using fido_test::FidoTest;

// Reads a 16-bit word stored low byte first: bytes EF BE give 0xEF | 0xBE << 8 = 0xBEEF. The casts
// to uint8_t keep a char above 0x7F from being sign-extended, which would fill the high byte with
// ones. Nothing checks the length, so file must hold at least offset + 2 bytes.
uint16_t WordAt(const std::string& file, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(file[offset]) |
                               (static_cast<uint8_t>(file[offset + 1]) << 8));
}

// The message files (*.msg) and anything else left in the directory.
std::vector<std::string> Listing(const testkit::TempDir& dir) {
  return testkit::ListHostDir(dir.path());
}

// The tests run once per way of making the compose file. The expected bytes do not depend on the
// way, so a difference between the linked and the renamed file fails one of the runs.
class FidoComposeTest : public fido_test::FidoWaysTest {
 protected:
  // Composes with fn between BeginNewMessage and SaveMessage; answers the
  // saved file's bytes.
  std::string Saved(const std::function<void(FidoMessageBase&)>& fn) {
    // A new base over the same directory at each call: in a loop the messages pile up under rising
    // numbers, so the file name is built from GetMsgNumber and not taken to be 1.msg.
    auto base = OpenedBase();
    base->BeginNewMessage();
    fn(*base);
    // EXPECT and not ASSERT, as gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(base->SaveMessage(), 0);
    return Get(std::to_string(base->GetMsgNumber()) + ".msg");
  }
};

// Compares a whole saved file, header and text, with an image built by hand, so that a stray byte
// anywhere shows.
TEST_P(FidoComposeTest, ThePostingRunsComposeSequenceGivesTheDocumentedBytes) {
  const std::string sender = "The Sysop";
  const std::string recipient = "A Caller Whose Name Is Far Too Long For It";  // 43 characters
  const std::string subject = "Your credit card receipt";
  const std::vector<std::string> lines = {"CALLER......: A Caller", "", "Amount: $10.00",
                                          "Thank you!"};
  const std::string pid = "\x01PID: Ravenquill 1.01";

  auto base = FidoMessageBase::Make();
  base->SetBasePath(BasePath());
  ASSERT_TRUE(base->BaseExists());
  ASSERT_EQ(base->OpenBase(), 0);
  base->BeginNewMessage();
  // Leaves no mark in the expected image: the attribute word there holds the local and private
  // bits alone.
  base->SetUnscannedFlag(true);
  base->SetLocalFlag(true);
  base->SetPrivateFlag(true);
  base->SetSenderName(sender);
  base->SetRecipientName(recipient);
  base->SetSubjectText(subject);
  base->PutKludge(pid);
  for (const std::string& line : lines) base->PutLine(line);
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(base->GetMsgNumber(), 1);
  EXPECT_EQ(base->CloseBase(), 0);
  base.reset();

  // Starting from NULs also checks the fields no setter touched, which BeginNewMessage must have
  // cleared.
  std::string want(190, '\0');
  want.replace(0, sender.size(), sender);
  want.replace(36, 35, recipient.substr(0, 35));  // byte 71 stays the NUL
  want.replace(72, subject.size(), subject);
  // No setter was called for this field; it is the stamp of BeginNewMessage. Its 11 bytes of date,
  // 8 of time and a NUL make the 20.
  want.replace(144, 20, std::string("05 Mar 96  14:07:00") + '\0');
  // Low byte first: private 0x0001 sits in byte 186, local 0x0100 in byte 187.
  want[186] = 0x01;
  want[187] = 0x01;
  want += pid + "\r";
  for (const std::string& line : lines) want += line + "\r";
  // The ending NUL, which SaveMessage puts after the last line.
  want += '\0';
  EXPECT_EQ(Get("1.msg"), want);
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"1.msg"});  // no compose file left
}

// Header fields and text must gather in the window and go out together. The 40 lines come to 1870
// bytes with their CRs; with the 190 of the header and the ending NUL the file has 2061, well
// below the 4000 of the window.
TEST_P(FidoComposeTest, AMessageShorterThanTheWindowIsOneBlockWrite) {
  auto base = OpenedBase();
  // Any second write, to whatever file, fails and with it the save.
  dos::ArmFault({dos::FileCall::kWrite, "*", 2, 101, true});
  dos::ResetFileCallStats();
  base->BeginNewMessage();
  base->SetSenderName("Sysop");
  for (int i = 0; i < 40; ++i)
    base->PutLine("A line of the report, long enough to count: " + std::to_string(i));
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(dos::FaultsFired(), 0);
  const std::string file = Get("1.msg");
  EXPECT_LT(file.size(), 4000u);
  // Equal counts mean no byte was written twice: the zeroed header was filled in within the window
  // and not patched on disk.
  EXPECT_EQ(dos::CurrentFileCallStats().bytes_written, file.size());
}

// Saves two messages per flag, one with the flag alone and one with the whole table but that flag.
// The first shows a setter that touches too much when switching on, the second one that clears too
// much when switching off.
TEST_P(FidoComposeTest, EveryFlagSetterTouchesOnlyItsOwnBit) {
  struct Flag {
    const char* name;
    // Called through base.get(), as the standard smart pointers have no ->* operator.
    void (FidoMessageBase::*set)(bool);
    bool (FidoMessageBase::*get)();
    uint16_t bit;
  } flags[] = {
      {"private", &FidoMessageBase::SetPrivateFlag, &FidoMessageBase::GetPrivateFlag, 0x0001},
      {"crash", &FidoMessageBase::SetCrashFlag, &FidoMessageBase::GetCrashFlag, 0x0002},
      {"received", &FidoMessageBase::SetReceivedFlag, &FidoMessageBase::GetReceivedFlag, 0x0004},
      {"sent", &FidoMessageBase::SetSentFlag, &FidoMessageBase::GetSentFlag, 0x0008},
      {"file attach", &FidoMessageBase::SetFileAttachFlag, &FidoMessageBase::GetFileAttachFlag,
       0x0010},
      {"kill sent", &FidoMessageBase::SetKillSentFlag, &FidoMessageBase::GetKillSentFlag, 0x0080},
      {"local", &FidoMessageBase::SetLocalFlag, &FidoMessageBase::GetLocalFlag, 0x0100},
      {"hold", &FidoMessageBase::SetHoldFlag, &FidoMessageBase::GetHoldFlag, 0x0200},
      {"file request", &FidoMessageBase::SetFileReqFlag, &FidoMessageBase::GetFileReqFlag, 0x0800},
      {"receipt req", &FidoMessageBase::SetReceiptReqFlag, &FidoMessageBase::GetReceiptReqFlag,
       0x1000},
      {"is receipt", &FidoMessageBase::SetIsReceiptFlag, &FidoMessageBase::GetIsReceiptFlag,
       0x2000},
      {"audit req", &FidoMessageBase::SetAuditReqFlag, &FidoMessageBase::GetAuditReqFlag, 0x4000},
  };
  // Comes to 0x7B9F for this table; without private, for example, the second message must hold
  // 0x7B9E.
  uint16_t all = 0;
  for (const Flag& f : flags) all |= f.bit;
  auto base = OpenedBase();
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.name);
    base->BeginNewMessage();
    (base.get()->*f.set)(true);
    ASSERT_EQ(base->SaveMessage(), 0);
    const int32_t alone = base->GetMsgNumber();
    EXPECT_EQ(WordAt(Get(std::to_string(alone) + ".msg"), 186), f.bit);

    base->BeginNewMessage();
    // The flag under test is switched on with the rest first, so that switching it off has a bit
    // to clear.
    for (const Flag& g : flags) (base.get()->*g.set)(true);
    (base.get()->*f.set)(false);
    ASSERT_EQ(base->SaveMessage(), 0);
    const int32_t others = base->GetMsgNumber();
    EXPECT_EQ(WordAt(Get(std::to_string(others) + ".msg"), 186), all & ~f.bit);

    // The getters read the same bits back.
    base->SetPosition(alone);
    // Loads the header from the saved file, so the getters answer for what was stored and not for
    // what was last composed.
    base->ReadHeader();
    for (const Flag& g : flags) EXPECT_EQ((base.get()->*g.get)(), g.bit == f.bit) << g.name;
    base->SetPosition(others);
    base->ReadHeader();
    for (const Flag& g : flags) EXPECT_EQ((base.get()->*g.get)(), g.bit != f.bit) << g.name;
  }
}

// Switching off must clear one bit and not the word: 0x0101 becomes 0x0100.
TEST_P(FidoComposeTest, PrivateOffOnAPrivateLocalHeaderLeavesLocal) {
  const std::string file = Saved([](FidoMessageBase& b) {
    b.SetLocalFlag(true);
    b.SetPrivateFlag(true);
    b.SetPrivateFlag(false);
  });
  EXPECT_EQ(WordAt(file, 186), 0x0100);
}

// Checks the listed words, blanks them and the date stamp, and expects the rest of the header to
// be NUL. A word written at a wrong offset therefore fails twice: it is missing at its place and
// left over at another.
TEST_P(FidoComposeTest, WordFieldsLandAtTheirOffsets) {
  struct Case {
    const char* name;
    std::function<void(FidoMessageBase&)> set;
    std::vector<std::pair<size_t, uint16_t>> words;
  } cases[] = {
      {"cost", [](FidoMessageBase& b) { b.SetCostValue(0xBEEF); }, {{170, 0xBEEF}}},
      {"reply to, low 16 bits",
       [](FidoMessageBase& b) { b.SetReplyToNum(0x12345); },
       {{184, 0x2345}}},
      {"first reply",
       [](FidoMessageBase& b) { b.SetFirstReplyNum(70000); },
       {{188, 70000 & 0xFFFF}}},
      {"destination",
       [](FidoMessageBase& b) {
         // The members are zone, net, node and point: 1:100/20.5 puts node 20 at 166, net 100 at
         // 174, zone 1 at 176 and point 5 at 180.
         b.SetDestAddress({1, 100, 20, 5});
       },
       {{166, 20}, {174, 100}, {176, 1}, {180, 5}}},
      {"origin",
       [](FidoMessageBase& b) {
         // Point 3 would bring an FMPT line in netmail; the size check below shows that none is
         // written here.
         b.SetOrigAddress({2, 250, 10, 3});
       },
       {{168, 10}, {172, 250}, {178, 2}, {182, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Saved(c.set);
    // ASSERT, as the offsets used below rely on a full header being there.
    ASSERT_EQ(file.size(), 191u);  // header and the ending NUL: no kludge in local mail
    std::string rest = file.substr(0, 190);
    for (const auto& [offset, value] : c.words) {
      EXPECT_EQ(WordAt(file, offset), value) << offset;
      rest[offset] = rest[offset + 1] = 0;
    }
    rest.replace(144, 20, std::string(20, '\0'));
    EXPECT_EQ(rest, std::string(190, '\0'));  // nothing else was touched
  }
}

// Each text is cut so that the last byte of its field stays NUL. Uncut, the 80 characters of the
// subject would run from 72 to 151 and into the date field at 144. The 35 characters of the
// recipient fit exactly and lose nothing.
TEST_P(FidoComposeTest, NamesAndSubjectAreCutToTheirFields) {
  const std::string forty(40, 'n');
  const std::string file = Saved([&](FidoMessageBase& b) {
    b.SetSenderName(forty);
    b.SetRecipientName(std::string(35, 'r'));
    b.SetSubjectText(std::string(80, 's'));
  });
  EXPECT_EQ(file.substr(0, 36), std::string(35, 'n') + '\0');
  EXPECT_EQ(file.substr(36, 36), std::string(35, 'r') + '\0');
  EXPECT_EQ(file.substr(72, 72), std::string(71, 's') + '\0');
}

TEST_P(FidoComposeTest, DateAndTimeTextsFillTheDateField) {
  struct Case {
    const char* date;
    const char* time;
    std::string field;
  } cases[] = {
      {"03-05-96", "14:07", std::string("05 Mar 96  14:07:00") + '\0'},
      {"13-05-96", "14:07", std::string("05 ??? 96  14:07:00") + '\0'},
      {"12-31-99", "23:59", std::string("31 Dec 99  23:59:00") + '\0'},
      // Short texts: blanks in the date; the time writes its 7 bytes over what
      // BeginNewMessage left.
      {"3-5", "9:5", std::string("   ???     9:5:00") + '\0' + std::string("0\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const std::string file = Saved([&](FidoMessageBase& b) {
      b.SetDateText(c.date);
      b.SetTimeText(c.time);
    });
    EXPECT_EQ(file.substr(144, 20), c.field.substr(0, 20));
  }
}

TEST_P(FidoComposeTest, BeginNewMessageStampsOneReadingOfTheClock) {
  // A clock that moves on at every reading: two readings a second before
  // midnight would pair the old day with the new time.
  int readings = 0;
  dos::SetClockForTests([&readings] {
    dos::ClockReading r;
    r.year = 1999, r.month = 12, r.day = 31, r.hour = 23, r.minute = 59, r.second = 59;
    // The first reading finds the counter at 0 and keeps the old year; any later one gets midnight
    // of the new year.
    if (readings++ > 0) r = dos::ClockReading{2000, 1, 1, 0, 0, 0, 0};
    return r;
  });
  // Opened after the clock was replaced, so the count of 1 below also shows that opening takes no
  // reading.
  auto base = OpenedBase();
  base->BeginNewMessage();
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(base->GetDateText(), "12-31-99");
  EXPECT_EQ(base->GetTimeText(), "23:59");
  ASSERT_EQ(base->SaveMessage(), 0);
  // The clock stood at second 59, but the time text is cut to five characters and the field is
  // completed with :00.
  EXPECT_EQ(Get("1.msg").substr(144, 20), std::string("31 Dec 99  23:59:00") + '\0');
}

// Looks at the bytes from 190 on, the ending NUL included. Strings with a NUL inside are built
// with an explicit length, as a plain literal would end there.
TEST_P(FidoComposeTest, TextIsStoredAsGiven) {
  struct Case {
    const char* name;
    std::function<void(FidoMessageBase&)> put;
    std::string text;
  } cases[] = {
      {"empty line is one CR", [](FidoMessageBase& b) { b.PutLine(""); }, "\r"},
      {"empty text is nothing", [](FidoMessageBase& b) { b.PutText(""); }, ""},
      {"bytes untranslated",
       [](FidoMessageBase& b) { b.PutText(std::string("a\nb\x01\x8D\0c", 7)); },
       std::string("a\nb\x01\x8D\0c", 7)},
      {"kludge as a line", [](FidoMessageBase& b) { b.PutKludge("\x01PID: x"); }, "\x01PID: x\r"},
      // Runs past the 4000-byte window and past one 16-bit write, between
      // single characters: every byte where it was put.
      {"long runs",
       [](FidoMessageBase& b) {
         b.PutChar('<');
         // 70001 characters: PutText splits them into pieces of 65535 and 4466, and the second
         // must follow the first without a gap.
         b.PutText(std::string(70000, 'x') + "y");
         b.PutLine(std::string(4100, 'z'));
         b.PutChar('>');
       },
       "<" + std::string(70000, 'x') + "y" + std::string(4100, 'z') + "\r>"},
      {"direct once",
       [](FidoMessageBase& b) {
         // Switching off writes nothing, so one line is expected. In the expected text \x01 is a
         // literal of its own, since the F that follows would be read as another hex digit.
         b.SetDirectFlag(true);
         b.SetDirectFlag(false);
       },
       "\x01"
       "FLAGS DIR\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Saved(c.put);
    EXPECT_EQ(file.substr(190), c.text + '\0');
  }
}

// The flag stands for a line already in the text, which switching off does not take back; only
// BeginNewMessage resets it.
TEST_P(FidoComposeTest, DirectStaysOnOnceSet) {
  auto base = OpenedBase();
  base->BeginNewMessage();
  base->SetDirectFlag(true);
  base->SetDirectFlag(false);
  EXPECT_TRUE(base->GetDirectFlag());
  base->BeginNewMessage();
  EXPECT_FALSE(base->GetDirectFlag());
}

TEST_P(FidoComposeTest, NetmailAddressesWriteKludgeLines) {
  struct Case {
    const char* name;
    uint16_t kind;
    std::function<void(FidoMessageBase&)> put;
    std::string text;
  } cases[] = {
      {"points and zones", 2,
       [](FidoMessageBase& b) {
         // Without a CR at its end, so the first kludge has to bring one. The FMPT line ends in a
         // CR itself, and INTL follows without a second.
         b.PutText("Hello");
         b.SetOrigAddress({2, 250, 10, 3});
         // Zone 1 differs from the origin's zone 2, which calls for INTL; the addresses in it go
         // without their points. Point 0 writes no TOPT.
         b.SetDestAddress({1, 100, 20, 0});
       },
       "Hello\r\x01"
       "FMPT 3\r\x01"
       "INTL 1:100/20 2:250/10\r"},
      {"destination point, same zone", 2,
       [](FidoMessageBase& b) {
         // Both ends are in zone 1, so no INTL, and the origin has no point, so no FMPT. At the
         // very start of the text no CR is put before the kludge.
         b.SetOrigAddress({1, 250, 10, 0});
         b.SetDestAddress({1, 100, 20, 7});
       },
       "\x01TOPT 7\r"},
      {"no line break before a kludge on a fresh line", 2,
       [](FidoMessageBase& b) {
         b.PutLine("Hi");
         b.SetOrigAddress({1, 1, 1, 4});
       },
       "Hi\r\x01"
       "FMPT 4\r"},
      {"destination before origin uses zone 0", 2,
       [](FidoMessageBase& b) {
         // The INTL line is written at once with the origin as it stands, still zone 0, which
         // differs from 1. Setting the origin afterwards does not change a line already put.
         b.SetDestAddress({1, 100, 20, 0});
         b.SetOrigAddress({1, 250, 10, 0});
       },
       "\x01INTL 1:100/20 0:0/0\r"},
      {"local mail writes no kludges", 0,
       [](FidoMessageBase& b) {
         b.PutText("Hello");
         b.SetOrigAddress({2, 250, 10, 3});
         b.SetDestAddress({1, 100, 20, 5});
       },
       "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Saved([&](FidoMessageBase& b) {
      // Before the addresses are set, as their setters look at the mail kind when called. Kind 2
      // writes kludges, kind 0 does not.
      b.SetMailKind(c.kind);
      c.put(b);
    });
    EXPECT_EQ(file.substr(190), c.text + '\0');
  }
}

// A message being composed is seen by nobody in an unnamed file, and as one
// compose file otherwise; nothing of it remains unsaved.
TEST_P(FidoComposeTest, OnlyOneComposeFileExistsAndNoneRemains) {
  const size_t seen = GetParam() == fido_test::ComposeWay::kUnnamed ? 0 : 1;
  auto base = OpenedBase();
  base->BeginNewMessage();
  base->PutLine("first, written out");
  const std::vector<std::string> first = Listing(dir_);
  ASSERT_EQ(first.size(), seen);
  // Begins again without a save, so the first compose file has to be discarded.
  base->BeginNewMessage();
  const std::vector<std::string> second = Listing(dir_);
  ASSERT_EQ(second.size(), seen);
  // A different name shows that the first file is gone and not taken over. Unnamed files leave
  // both listings empty, with nothing to compare.
  if (seen != 0) {
    EXPECT_NE(first, second);
  }
  // Destroying the base must discard the second compose file, which was not saved either.
  base.reset();
  EXPECT_TRUE(Listing(dir_).empty());
}

// The spelling 1.MSG is part of the check: closing must neither rename the file to the 1.msg a
// save would give nor add one.
TEST_P(FidoComposeTest, ClosingWithNothingComposedChangesNothing) {
  Put("1.MSG", fido_test::MessageWithText("x"));
  auto base = OpenedBase();
  EXPECT_EQ(base->CloseBase(), 0);
  base.reset();
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"1.MSG"});
  EXPECT_EQ(Get("1.MSG"), fido_test::MessageWithText("x"));
}

// A save that stored nothing must say so: the posting run deletes the report
// when the save answers 0.
TEST_P(FidoComposeTest, ASaveThatStoredNothingAnswersNonZero) {
  struct Case {
    const char* name;
    dos::FaultRule fault;
    uint16_t status;
  } cases[] = {
      {"no temporary name", {dos::FileCall::kOpen, "00000000", 1, 5, true}, kFidoNoTempName},
      // Made and opened in one step: a compose file that will not open is
      // one that cannot be made.
      {"compose file will not open",
       {dos::FileCall::kOpen, "????????", 1, 4, true},
       kFidoNoTempName},
      {"writing it out fails", {dos::FileCall::kWrite, "*", 1, 101, true}, 101},
  };
  // In the first two cases BeginNewMessage fails and keeps its status; the setters then write to
  // no file, and SaveMessage answers that status. In the third the text waits in the window, and
  // the write error comes up only when the save sends it out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = OpenedBase();
    dos::ArmFault(c.fault);
    base->BeginNewMessage();
    base->SetSenderName("Sysop");
    base->PutLine("text");
    EXPECT_EQ(base->SaveMessage(), c.status);
    // Lifted before the checks, so that counting, discarding and listing run without the fault.
    dos::ClearFaults();
    EXPECT_EQ(base->GetHighestNumber(), 0);  // no number spent on it
    EXPECT_EQ(base->CountMessages(), 0);
    base.reset();
    EXPECT_TRUE(Listing(dir_).empty());
  }
}

// The 6000 bytes of text overrun the 4000-byte window, so one write-out happens while lines are
// still being put. It fails once and later writes succeed; the save must still answer the first
// code, as part of the message is lost.
TEST_P(FidoComposeTest, AWriteLostWhileComposingFailsTheSave) {
  auto base = OpenedBase();
  base->BeginNewMessage();
  dos::ArmFault({dos::FileCall::kWrite, "*", 1, 101, false});  // only the first write-out
  for (int i = 0; i < 100; ++i)
    base->PutLine(std::string(59, static_cast<char>('a' + i % 26)));  // 6000 bytes
  // Checked before SaveMessage, which shows that the write was lost while composing and not during
  // the save.
  EXPECT_EQ(dos::FaultsFired(), 1);
  EXPECT_EQ(base->SaveMessage(), 101);
  base.reset();
  EXPECT_TRUE(Listing(dir_).empty());
}

// After a save nothing is being composed, so the second one is refused before it picks a number;
// otherwise the same text could go out again as 2.msg.
TEST_P(FidoComposeTest, ASecondSaveOfTheSameMessageStoresNothing) {
  auto base = OpenedBase();
  base->BeginNewMessage();
  base->PutLine("once");
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_NE(base->SaveMessage(), 0);
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"1.msg"});
  EXPECT_EQ(base->GetHighestNumber(), 1);
}

// A save with nothing being composed must not end "the text" of whatever
// file is open: that is a message being read, whose text it would cut off.
TEST_P(FidoComposeTest, ASaveWhileReadingLeavesTheMessageAlone) {
  const std::string original = fido_test::MessageWithText("Hello\rthere\r");
  Put("1.MSG", original);
  auto base = OpenedBase();
  base->SetPosition(1);
  base->ReadHeader();
  ASSERT_EQ(base->status(), 0);
  EXPECT_EQ(base->SaveMessage(), kFidoComposeNotOpen);
  // The refused save must not disturb the reading either: the first line still comes, up to its
  // CR.
  EXPECT_EQ(base->ReadLine(79), "Hello");
  base.reset();
  EXPECT_EQ(Get("1.MSG"), original);
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"1.MSG"});
}

TEST_P(FidoComposeTest, TheOpenerBuildsThisBaseForTheLetterF) {
  RegisterAllFormats();
  for (const std::string letter : {"F", "f"}) {
    SCOPED_TRACE(letter);
    // A directory for each letter, so that the second round also starts with one that is missing.
    const std::string dir = dir_ / (letter == "F" ? "upper/mail" : "lower/mail");
    BaseHandle base;
    // The letter in front picks the format, and the rest is the path of the base.
    ASSERT_TRUE(OpenArea(base, letter + dir));  // missing: created on first use
    EXPECT_TRUE(testkit::HostFileExists(dir));
    // The handle gives the general interface; the cast shows which format was built behind it.
    ASSERT_NE(dynamic_cast<FidoMessageBase*>(base.get()), nullptr);
    base->BeginNewMessage();
    base->PutLine("via the opener");
    EXPECT_EQ(base->SaveMessage(), 0);
    EXPECT_TRUE(CloseArea(base));
    EXPECT_TRUE(testkit::HostFileExists(dir + "/1.msg"));
  }
}

// Runs the tests above with both ways, the unnamed file that is linked into place and the named
// one that is renamed; WayName supplies the ending of the test names.
INSTANTIATE_TEST_SUITE_P(Ways, FidoComposeTest,
                         ::testing::Values(fido_test::ComposeWay::kUnnamed,
                                           fido_test::ComposeWay::kNamed),
                         fido_test::WayName);

}  // namespace

}  // namespace msgbase
