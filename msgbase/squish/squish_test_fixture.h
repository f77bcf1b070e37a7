// Test helpers for the Squish base: a generator that writes bases straight
// from the public file layout, as other Squish software would (longer or
// zero header lengths, sz_sqhdr 0, control information, slack, free frames,
// and any damage a test patches in), a reader of the raw files, and a test
// fixture with a private directory, a fixed clock and instant delays. None
// of it uses the base's own record code, so the two check each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/squish/squish_check.h"
#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_sizes.h"
#include "platform/clock.h"
#include "platform/file_faults.h"
#include "tests/testkit/le_bytes.h"
#include "tests/testkit/temp_dir.h"

namespace sqtest {

using testkit::Get16;
using testkit::Get32;
using testkit::Le16;
using testkit::Le32;
using testkit::Put16;
using testkit::Put32;

inline int32_t GetS32(const std::string& s, size_t at) {
  return static_cast<int32_t>(Get32(s, at));
}

inline void PutS32(std::string& s, size_t at, int32_t v) { Put32(s, at, static_cast<uint32_t>(v)); }

// File offsets are signed fields; where one of them lies in a file's bytes.
inline size_t At(int32_t ofs) { return static_cast<size_t>(ofs); }

// A NUL-padded field of exactly size bytes.
inline std::string Field(const std::string& text, size_t size) {
  std::string f = text.substr(0, size);
  f.resize(size, '\0');
  return f;
}

// The index hash, written out from its definition.
inline uint32_t Hash(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) {
    uint8_t b = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    h = (h << 4) + b;
    uint32_t g = h & 0xF0000000u;
    if (g) h |= (g >> 24) | g;
  }
  return h & 0x7FFFFFFFu;
}

constexpr uint32_t kFrameId = 0xAFAE4453;

struct Message {
  std::string from = "Other Sender";
  std::string to = "Some User";
  std::string subj = "Written elsewhere";
  std::string control;                        // control information, clen bytes
  std::string text = "Line one\rLine two\r";  // a NUL is appended when add_nul
  bool add_nul = true;
  uint32_t attr = 0;
  uint32_t date_written = 0x70602065;  // 5 Mar 1996, 14:03 as a stamp (date word first)
  int32_t slack = 0;                   // frame_length - msg_length
  int32_t umsgid = 0;                  // 0: numbered 1, 2, ... in file order
  uint32_t hash_override = 0;          // 0: Hash(to)
  bool use_hash_override = false;
};

// One frame in file order: a message or a free frame.
struct Item {
  bool free = false;
  Message message;
  int32_t free_body = 0;  // frame_length of a free frame
};

inline Item MessageItem(const Message& m) {
  Item item;
  item.message = m;
  return item;
}

inline Item FreeItem(int32_t body) {
  Item item;
  item.free = true;
  item.free_body = body;
  return item;
}

struct Layout {
  uint16_t len_field = 256;          // stored in len
  uint16_t header_bytes = 256;       // bytes of header in the file
  uint16_t sz_field = 28;            // stored in sz_sqhdr
  uint16_t frame_header_bytes = 28;  // the frame header size frames are laid out with
  int32_t max_msg = 0;
  int32_t skip_msg = 0;
  uint16_t keep_days = 0;
  int32_t high_water = 0;
  std::vector<Item> items;
  bool reverse_free_chain = false;  // free chain in the opposite of file order
};

struct Built {
  std::string sqd;
  std::string sqi;
  std::vector<int32_t> message_offsets;
  std::vector<int32_t> free_offsets;  // in file order
  std::vector<int32_t> umsgids;
};

inline std::string FrameHeader(int32_t next, int32_t prev, int32_t frame_length, int32_t msg_length,
                               int32_t clen, uint16_t type, size_t size) {
  std::string f;
  Le32(f, kFrameId);
  Le32(f, static_cast<uint32_t>(next));
  Le32(f, static_cast<uint32_t>(prev));
  Le32(f, static_cast<uint32_t>(frame_length));
  Le32(f, static_cast<uint32_t>(msg_length));
  Le32(f, static_cast<uint32_t>(clen));
  Le16(f, type);
  Le16(f, 0);
  f.resize(size, '\0');
  return f;
}

inline std::string MessageHeaderBytes(const Message& m, int32_t umsgid) {
  std::string h;
  Le32(h, m.attr);
  h += Field(m.from, 36);
  h += Field(m.to, 36);
  h += Field(m.subj, 72);
  for (int i = 0; i < 8; ++i) Le16(h, 0);  // orig, dest
  Le32(h, m.date_written);
  Le32(h, m.date_written);
  Le16(h, 0);
  Le32(h, 0);                              // replyto
  for (int i = 0; i < 9; ++i) Le32(h, 0);  // replies
  Le32(h, static_cast<uint32_t>(umsgid));
  h += Field("05 Mar 96  14:03:00", 20);
  return h;
}

// Lays the frames out one after another after the header, links the message
// frames in file order and the free frames in file order (or reversed).
inline Built Build(const Layout& layout) {
  Built b;
  const size_t sz = layout.frame_header_bytes;
  std::string frames;
  struct Placed {
    int32_t ofs;
    std::string header_tail;  // what follows the frame header
    int32_t frame_length, msg_length, clen;
    bool free;
  };
  std::vector<Placed> placed;
  int32_t ofs = layout.header_bytes;
  int32_t next_id = 1;
  for (const Item& item : layout.items) {
    Placed p;
    p.ofs = ofs;
    p.free = item.free;
    if (item.free) {
      p.frame_length = item.free_body;
      p.msg_length = 0;
      p.clen = 0;
      p.header_tail = std::string(At(item.free_body), 'F');
      b.free_offsets.push_back(ofs);
    } else {
      const Message& m = item.message;
      int32_t id = m.umsgid != 0 ? m.umsgid : next_id;
      next_id = id + 1;
      std::string body = MessageHeaderBytes(m, 0) + m.control + m.text;
      if (m.add_nul) body += '\0';
      p.msg_length = static_cast<int32_t>(body.size());
      p.frame_length = p.msg_length + m.slack;
      p.clen = static_cast<int32_t>(m.control.size());
      body.resize(At(p.frame_length), 'S');
      p.header_tail = body;
      b.message_offsets.push_back(ofs);
      b.umsgids.push_back(id);
      uint32_t hash = m.use_hash_override ? m.hash_override : Hash(m.to.substr(0, 35));
      Le32(b.sqi, static_cast<uint32_t>(ofs));
      Le32(b.sqi, static_cast<uint32_t>(id));
      Le32(b.sqi, hash);
    }
    placed.push_back(p);
    ofs += static_cast<int32_t>(sz) + p.frame_length;
  }
  std::vector<int32_t> free_order = b.free_offsets;
  if (layout.reverse_free_chain) std::reverse(free_order.begin(), free_order.end());
  auto neighbours = [](const std::vector<int32_t>& chain, int32_t at, int32_t& prev,
                       int32_t& next) {
    for (size_t i = 0; i < chain.size(); ++i) {
      if (chain[i] != at) continue;
      prev = i > 0 ? chain[i - 1] : 0;
      next = i + 1 < chain.size() ? chain[i + 1] : 0;
    }
  };
  for (const Placed& p : placed) {
    int32_t prev = 0, next = 0;
    neighbours(p.free ? free_order : b.message_offsets, p.ofs, prev, next);
    frames += FrameHeader(next, prev, p.frame_length, p.msg_length, p.clen, p.free ? 1 : 0, sz);
    frames += p.header_tail;
  }

  std::string h;
  Le16(h, layout.len_field);
  Le16(h, 0);
  Le32(h, static_cast<uint32_t>(b.message_offsets.size()));
  Le32(h, static_cast<uint32_t>(b.message_offsets.size()));
  Le32(h, static_cast<uint32_t>(layout.skip_msg));
  Le32(h, static_cast<uint32_t>(layout.high_water));
  Le32(h, static_cast<uint32_t>(next_id));
  h += Field("OTHER\\SOFTWARE\\BASE", 80);
  Le32(h, static_cast<uint32_t>(b.message_offsets.empty() ? 0 : b.message_offsets.front()));
  Le32(h, static_cast<uint32_t>(b.message_offsets.empty() ? 0 : b.message_offsets.back()));
  Le32(h, static_cast<uint32_t>(free_order.empty() ? 0 : free_order.front()));
  Le32(h, static_cast<uint32_t>(free_order.empty() ? 0 : free_order.back()));
  Le32(h, static_cast<uint32_t>(ofs));
  Le32(h, static_cast<uint32_t>(layout.max_msg));
  Le16(h, layout.keep_days);
  Le16(h, layout.sz_field);
  h.resize(256, '\0');
  // Bytes of a longer header that this system does not know: a pattern, so
  // a test sees whether they survive.
  for (size_t i = 256; i < layout.header_bytes; ++i) h += static_cast<char>(0xA0 + (i % 16));
  b.sqd = h + frames;
  return b;
}

// n messages with distinct texts, numbered 1..n.
inline Layout Messages(int n) {
  Layout layout;
  for (int i = 1; i <= n; ++i) {
    Message m;
    m.subj = "Subject " + std::to_string(i);
    m.text = "Text of message " + std::to_string(i) + "\r";
    layout.items.push_back(MessageItem(m));
  }
  return layout;
}

// Raw views of the files, for checking what was written.
struct RawFrame {
  uint32_t id = 0;
  int32_t next = 0, prev = 0, frame_length = 0, msg_length = 0, clen = 0;
  uint16_t type = 0;
};

inline RawFrame FrameAt(const std::string& sqd, int32_t ofs) {
  const size_t at = At(ofs);
  RawFrame f;
  f.id = Get32(sqd, at);
  f.next = GetS32(sqd, at + 4);
  f.prev = GetS32(sqd, at + 8);
  f.frame_length = GetS32(sqd, at + 12);
  f.msg_length = GetS32(sqd, at + 16);
  f.clen = GetS32(sqd, at + 20);
  f.type = Get16(sqd, at + 24);
  return f;
}

struct RawEntry {
  int32_t ofs = 0, umsgid = 0;
  uint32_t hash = 0;
};

inline std::vector<RawEntry> IndexOf(const std::string& sqi) {
  std::vector<RawEntry> entries;
  for (size_t at = 0; at + 12 <= sqi.size(); at += 12) {
    entries.push_back({GetS32(sqi, at), GetS32(sqi, at + 4), Get32(sqi, at + 8)});
  }
  return entries;
}

// Header fields by offset.
constexpr size_t kNumMsg = 4, kHighMsg = 8, kSkipMsg = 12, kUid = 20, kBase = 24, kBeginFrame = 104,
                 kLastFrame = 108, kFreeFrame = 112, kLastFreeFrame = 116, kEndFrame = 120,
                 kMaxMsg = 124, kKeepDays = 128, kSzSqhdr = 130;

inline dos::ClockReading FixedNow() {
  dos::ClockReading r;
  r.year = 1996;
  r.month = 3;
  r.day = 5;
  r.hour = 14;
  r.minute = 7;
  r.second = 9;
  return r;
}

// A private directory, the clock at 5 March 1996 14:07:09, instant delays,
// the process-wide sizes at their start values, and no faults armed.
class SquishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::SetClockForTests([] { return FixedNow(); });
    dos::SetDelayForTests([](uint32_t) {});
    msgbase::ResetSquishSizesInForce();
    dos::ClearFaults();
  }

  void TearDown() override {
    dos::ClearFaults();
    dos::SetClockForTests({});
    dos::SetDelayForTests({});
    msgbase::ResetSquishSizesInForce();
    msgbase::SquishIndexTable::LimitForTests(0);
  }

  // The base path as a test names it, and its files as they are made.
  std::string Base(const std::string& name = "users") const { return dir_ / name; }
  std::string Sqd(const std::string& name = "users") const { return dir_ / (name + ".sqd"); }
  std::string Sqi(const std::string& name = "users") const { return dir_ / (name + ".sqi"); }
  std::string Sql(const std::string& name = "users") const { return dir_ / (name + ".sql"); }
  std::string ReadSqd(const std::string& name = "users") const {
    return testkit::ReadHostFile(Sqd(name));
  }
  std::string ReadSqi(const std::string& name = "users") const {
    return testkit::ReadHostFile(Sqi(name));
  }

  void WriteBase(const Built& built, const std::string& name = "users") const {
    testkit::WriteHostFile(Sqd(name), built.sqd);
    testkit::WriteHostFile(Sqi(name), built.sqi);
  }

  std::unique_ptr<msgbase::SquishMessageBase> Make(const std::string& name = "users") const {
    auto base = std::make_unique<msgbase::SquishMessageBase>();
    base->SetBasePath(Base(name));
    return base;
  }

  // A new base (created with the limits), opened.
  std::unique_ptr<msgbase::SquishMessageBase> Create(uint16_t max_msgs = 0, uint16_t keep_days = 0,
                                                     const std::string& name = "users") const {
    auto base = Make(name);
    EXPECT_EQ(base->CreateBase(max_msgs, keep_days), 0);
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }

  std::unique_ptr<msgbase::SquishMessageBase> Open(const std::string& name = "users") const {
    auto base = Make(name);
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }

  // Composes and saves one message; answers SaveMessage.
  static uint16_t Post(msgbase::SquishMessageBase& base, const std::string& subject,
                       const std::string& body = "Body text", const std::string& to = "Some User") {
    base.BeginNewMessage();
    base.SetSenderName("Sysop");
    base.SetRecipientName(to);
    base.SetSubjectText(subject);
    base.PutLine(body);
    return base.SaveMessage();
  }

  // The checker's verdict, with its findings in the failure message.
  ::testing::AssertionResult Consistent(const std::string& name = "users") const {
    msgbase::BaseCheckReport report = msgbase::CheckSquishBase(Base(name));
    if (report.sound()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& e : report.problems) all += "\n  " + e;
    return ::testing::AssertionFailure() << "base " << name << " is not consistent:" << all;
  }

  testkit::TempDir dir_;
};

}  // namespace sqtest
