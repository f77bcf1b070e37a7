// Test fixtures of rvqmsg: message bases of every format with known
// content, written through the MessageBase interface into a temporary
// directory, and rvqmsg run in-process on them.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/testkit/temp_dir.h"
#include "tools/rvqmsg.h"

namespace rvqmsg_test {

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

inline Output Rvqmsg(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Output o;
  o.status = tools::RunRvqmsg(args, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

// One message to write: header fields, flags by name, kludges and lines.
struct KnownMessage {
  std::string from, to, subject, date, time;
  support::FidoAddress orig, dest;
  std::vector<std::string> flags;  // private local received crash sent hold kill_sent
  uint16_t cost = 0;
  int32_t reply_to = 0;
  std::vector<std::string> kludges;  // with their byte 1
  std::vector<std::string> lines;
};

inline void Compose(msgbase::MessageBase& base, const KnownMessage& m) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetSenderName(m.from);
  base.SetRecipientName(m.to);
  base.SetSubjectText(m.subject);
  base.SetDateText(m.date);
  base.SetTimeText(m.time);
  base.SetOrigAddress(m.orig);
  base.SetDestAddress(m.dest);
  base.SetCostValue(m.cost);
  base.SetReplyToNum(m.reply_to);
  for (const std::string& f : m.flags) {
    if (f == "private")
      base.SetPrivateFlag(true);
    else if (f == "local")
      base.SetLocalFlag(true);
    else if (f == "received")
      base.SetReceivedFlag(true);
    else if (f == "crash")
      base.SetCrashFlag(true);
    else if (f == "sent")
      base.SetSentFlag(true);
    else if (f == "hold")
      base.SetHoldFlag(true);
    else if (f == "kill_sent")
      base.SetKillSentFlag(true);
    else
      ADD_FAILURE() << "no setter for " << f;
  }
  for (const std::string& k : m.kludges) base.PutKludge(k);
  for (const std::string& l : m.lines) base.PutLine(l);
}

// The known content: a receipt, a charge summary, one to the caller that
// was received already, and one to the caller's alias.
inline std::vector<KnownMessage> KnownMessages() {
  support::FidoAddress here{1, 100, 20, 0};
  support::FidoAddress there{1, 100, 30, 0};
  return {
      {"Jane Sysop",
       "John Caller",
       "Your receipt",
       "03-05-96",
       "14:07",
       here,
       there,
       {"private", "local"},
       0,
       0,
       {"\x01PID: Ravenquill 1.01", "\x01MSGID: 1:100/20 12ab34ef"},
       {"Thank you for your order", "Price: 25 \x9B, caf\x82 \xB0\xB1\xB2", ""}},
      {"Ravenquill",
       "Jane Sysop",
       "Charge on node 1",
       "12-31-99",
       "23:59",
       here,
       here,
       {"private", "crash", "kill_sent"},
       7,
       1,
       {},
       {"Node 1 charged $25.00"}},
      {"Jane Sysop",
       "JOHN CALLER",
       "An older one",
       "01-15-97",
       "08:00",
       here,
       there,
       {"received", "sent"},
       0,
       0,
       {},
       {"Read already"}},
      {"A Very Long Sender Name Indeed",
       "Johnny",
       "A subject that is much too long for the list",
       "06-30-98",
       "12:30",
       here,
       there,
       {"hold"},
       0,
       0,
       {},
       {"To the alias"}},
  };
}

// The AreaId of the base name in dir, in the format of the type letter.
inline std::string AreaIn(char letter, const std::string& dir, const std::string& name) {
  std::string area(1, letter);
  area += dir;
  area += "/" + name;
  return area;
}

// Saves the messages, in order, into the base of the AreaId (created when
// missing; the formats must be registered). False when a step failed; the
// failure is recorded.
inline bool WriteMessages(const std::string& area, const std::vector<KnownMessage>& messages) {
  msgbase::BaseHandle base;
  if (!msgbase::OpenArea(base, area)) {
    ADD_FAILURE() << area << " cannot be opened";
    return false;
  }
  bool saved = true;
  for (const KnownMessage& m : messages) {
    Compose(*base, m);
    const uint16_t status = base->SaveMessage();
    EXPECT_EQ(status, 0) << area << " " << m.subject;
    saved = saved && status == 0;
  }
  const bool closed = msgbase::CloseArea(base);
  EXPECT_TRUE(closed) << area;
  return saved && closed;
}

class KnownBases : public ::testing::Test {
 protected:
  KnownBases() { msgbase::RegisterAllFormats(); }

  // The AreaId of a base of the format with the known messages.
  std::string MakeKnownBase(char letter, const std::string& name = "users") {
    const std::string area = AreaIn(letter, dir_.path(), name);
    WriteMessages(area, KnownMessages());
    return area;
  }

  testkit::TempDir dir_;
};

}  // namespace rvqmsg_test
