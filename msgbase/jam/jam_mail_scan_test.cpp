// The mail scan: CRCs of the index preselect, the full recipient decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"

namespace msgbase {

namespace {

using jamtest::Message;
using jamtest::MessageTo;

class JamMailScan : public jamtest::JamTest {};

std::vector<int32_t> Hits(JamMessageBase& base, const std::string& name, const std::string& alias) {
  std::vector<int32_t> hits;
  base.BeginMailScan(name, alias);
  while (base.MailScanHit() && hits.size() < 1000) {
    base.ReadHeader();
    hits.push_back(base.GetMsgNumber());
    base.NextMailScan();
  }
  return hits;
}

TEST_F(JamMailScan, FindsUnreceivedMailToTheNameOrAlias) {
  jamtest::Base fixture;
  fixture.messages = {
      MessageTo("Someone Else", "1\r"),
      MessageTo("JOHN CALLER", "2\r"),  // the name, other letter case
      MessageTo("Somebody", "3\r"),
      MessageTo("Johnny", "4\r"),       // the alias
      MessageTo("john caller", "5\r"),  // received already
      MessageTo("Imposter", "6\r"),     // the name's CRC, another name
      MessageTo("John Caller", "7\r"),  // deleted
      MessageTo("John Caller", "8\r"),
  };
  fixture.messages[4].attribute |= 0x8;
  fixture.messages[5].index_crc = jamtest::NameCrc("John Caller");
  fixture.messages[6].deleted = true;
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(Hits(*base, "John Caller", "Johnny"), (std::vector<int32_t>{2, 4, 8}));
  EXPECT_EQ(Hits(*base, "John Caller", ""), (std::vector<int32_t>{2, 8}));
  EXPECT_EQ(Hits(*base, "Johnny", "nobody"), (std::vector<int32_t>{4}));
  EXPECT_EQ(Hits(*base, "Nobody", ""), (std::vector<int32_t>{}));
  // The scan stands on the hit with its recipient; the rest comes with ReadHeader.
  base->BeginMailScan("john caller", "");
  ASSERT_TRUE(base->MailScanHit());
  EXPECT_EQ(base->GetRecipientName(), "JOHN CALLER");
  base->NextMailScan();
  base->NextMailScan();
  EXPECT_FALSE(base->MailScanHit());
  EXPECT_EQ(base->status(), 0);
}

TEST_F(JamMailScan, EmptyAliasDoesNotStopAtEmptyEntries) {
  // An empty alias has the CRC of an empty entry: deleted messages and ones
  // without a recipient must be passed over, not taken for hits.
  jamtest::Base fixture;
  fixture.messages = {MessageTo("A", "1\r"), MessageTo("B", "2\r"), MessageTo("", "3\r"),
                      MessageTo("Caller", "4\r")};
  fixture.messages[0].deleted = true;
  fixture.messages[1].deleted = true;
  fixture.messages[2].subfields.clear();
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(Hits(*base, "Caller", ""), (std::vector<int32_t>{4}));
  EXPECT_EQ(Hits(*base, "", ""), (std::vector<int32_t>{}));
}

TEST_F(JamMailScan, AMessageWithoutRecipientSubfieldIsNoHit) {
  jamtest::Base fixture;
  Message m = MessageTo("Caller", "1\r");
  m.subfields = {{2, "Sender"}};
  m.index_crc = jamtest::NameCrc("Caller");
  fixture.messages = {m, MessageTo("Caller", "2\r")};
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(Hits(*base, "Caller", ""), (std::vector<int32_t>{2}));
}

TEST_F(JamMailScan, UnreadableHeaderEndsTheScanWithItsError) {
  jamtest::Base fixture;
  fixture.messages = {MessageTo("Caller", "1\r"), MessageTo("Caller", "2\r"),
                      MessageTo("Caller", "3\r")};
  fixture.messages[1].bad_signature = true;
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->BeginMailScan("Caller", "");
  ASSERT_TRUE(base->MailScanHit());
  base->NextMailScan();
  EXPECT_FALSE(base->MailScanHit());  // never a hit on a message it could not read
  EXPECT_EQ(base->status(), kJamBadRecord);
}

}  // namespace

}  // namespace msgbase
