// Test helpers for the JAM base: a generator that writes bases straight from
// the public file layout (as other JAM software would, including subfields
// this system never writes and damage of every kind), a parser that reads
// the files back the same way, and a test fixture with a private directory,
// a fixed clock and instant delays. Nothing here uses the base's own record
// code, so the two check each other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_faults.h"
#include "tests/testkit/le_bytes.h"
#include "tests/testkit/temp_dir.h"

namespace jamtest {

using testkit::Get16;
using testkit::Get32;
using testkit::Le16;
using testkit::Le32;
using testkit::Put32;

// The index CRC of a name, computed bit by bit: CRC-32 of the name with
// 'A'..'Z' lowered, started at all ones and not inverted at the end.
inline uint32_t NameCrc(const std::string& name) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : name) {
    uint8_t b = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
  }
  return crc;
}

struct Subfield {
  Subfield(uint32_t id_in, std::string data_in, std::optional<uint32_t> length_in = std::nullopt)
      : id(id_in), data(std::move(data_in)), length(length_in) {}
  uint32_t id = 0;  // low word the identifier, high word the second word
  std::string data;
  std::optional<uint32_t> length;  // a length field that lies about the data
};

struct Message {
  std::vector<Subfield> subfields;
  std::string text;
  uint32_t attribute = 0x00000001;  // local
  uint32_t date_written = 826034820;
  uint32_t reply_to = 0, reply_first = 0, reply_next = 0;
  uint32_t cost = 0;
  // Index entry emptied (FFFFFFFF twice), header marked deleted.
  bool deleted = false;
  // Damage and odd values, as other software or a broken disk may leave them.
  std::optional<uint32_t> index_crc;      // default: NameCrc of the first subfield 3
  std::optional<uint32_t> header_offset;  // default: where the header was written
  std::optional<uint32_t> text_offset;
  std::optional<uint32_t> text_len;
  std::optional<uint32_t> subfield_len;
  std::optional<uint32_t> msg_num;
  bool bad_signature = false;
};

// A plain message to someone, with the recipient subfield only.
inline Message MessageTo(const std::string& to, const std::string& text) {
  Message m;
  m.subfields.emplace_back(3, to);
  m.text = text;
  return m;
}

struct LastRead {
  uint32_t user_crc = 0, user_id = 0, last_read = 0, high_read = 0;
};

struct Base {
  uint32_t base_msg_num = 1;
  std::optional<uint32_t> active;  // default: messages not deleted
  uint32_t mod_counter = 0;
  uint32_t date_created = 826000000;
  bool bad_signature = false;
  std::vector<Message> messages;
  std::vector<LastRead> last_read;
  std::string index_tail;  // bytes after the last whole index entry
};

inline std::string SubfieldBytes(const std::vector<Subfield>& subfields) {
  std::string out;
  for (const Subfield& sf : subfields) {
    Le16(out, sf.id & 0xFFFF);
    Le16(out, sf.id >> 16);
    Le32(out, sf.length ? *sf.length : static_cast<uint32_t>(sf.data.size()));
    out += sf.data;
  }
  return out;
}

struct Files {
  std::string jhr, jdt, jdx, jlr;
};

inline Files BuildFiles(const Base& base) {
  Files f;
  uint32_t active = 0;
  for (const Message& m : base.messages) active += m.deleted ? 0 : 1;
  f.jhr += base.bad_signature ? std::string("JAN\0", 4) : std::string("JAM\0", 4);
  Le32(f.jhr, base.date_created);
  Le32(f.jhr, base.mod_counter);
  Le32(f.jhr, base.active ? *base.active : active);
  Le32(f.jhr, 0xFFFFFFFF);
  Le32(f.jhr, base.base_msg_num);
  f.jhr.append(1000, '\0');
  uint32_t number = base.base_msg_num;
  for (const Message& m : base.messages) {
    std::string sub = SubfieldBytes(m.subfields);
    uint32_t header_at = static_cast<uint32_t>(f.jhr.size());
    uint32_t text_at = static_cast<uint32_t>(f.jdt.size());
    f.jdt += m.text;
    std::string h = m.bad_signature ? std::string("JAX\0", 4) : std::string("JAM\0", 4);
    Le16(h, 1);
    Le16(h, 0);
    Le32(h, m.subfield_len ? *m.subfield_len : static_cast<uint32_t>(sub.size()));
    Le32(h, 0);           // times read
    Le32(h, 0xFFFFFFFF);  // MSGID CRC
    Le32(h, 0xFFFFFFFF);  // REPLY CRC
    Le32(h, m.reply_to);
    Le32(h, m.reply_first);
    Le32(h, m.reply_next);
    Le32(h, m.date_written);
    Le32(h, 0);
    Le32(h, m.date_written);
    Le32(h, m.msg_num ? *m.msg_num : number);
    Le32(h, m.attribute | (m.deleted ? 0x80000000u : 0u));
    Le32(h, 0);
    Le32(h, m.text_offset ? *m.text_offset : text_at);
    Le32(h, m.text_len ? *m.text_len : static_cast<uint32_t>(m.text.size()));
    Le32(h, 0xFFFFFFFF);
    Le32(h, m.cost);
    f.jhr += h + sub;
    uint32_t crc = 0xFFFFFFFF;
    for (const Subfield& sf : m.subfields) {
      if (sf.id == 3) {
        crc = NameCrc(sf.data);
        break;
      }
    }
    if (m.index_crc) crc = *m.index_crc;
    if (m.deleted) {
      Le32(f.jdx, 0xFFFFFFFF);
      Le32(f.jdx, 0xFFFFFFFF);
    } else {
      Le32(f.jdx, crc);
      Le32(f.jdx, m.header_offset ? *m.header_offset : header_at);
    }
    ++number;
  }
  f.jdx += base.index_tail;
  for (const LastRead& r : base.last_read) {
    Le32(f.jlr, r.user_crc);
    Le32(f.jlr, r.user_id);
    Le32(f.jlr, r.last_read);
    Le32(f.jlr, r.high_read);
  }
  return f;
}

// Writes the four files at host path base_path + ".jhr" and so on.
inline void WriteFiles(const std::string& base_path, const Files& f) {
  testkit::WriteHostFile(base_path + ".jhr", f.jhr);
  testkit::WriteHostFile(base_path + ".jdt", f.jdt);
  testkit::WriteHostFile(base_path + ".jdx", f.jdx);
  testkit::WriteHostFile(base_path + ".jlr", f.jlr);
}

inline void WriteBase(const std::string& base_path, const Base& base) {
  WriteFiles(base_path, BuildFiles(base));
}

inline Files ReadFiles(const std::string& base_path) {
  return Files{testkit::ReadHostFile(base_path + ".jhr"), testkit::ReadHostFile(base_path + ".jdt"),
               testkit::ReadHostFile(base_path + ".jdx"),
               testkit::ReadHostFile(base_path + ".jlr")};
}

inline bool operator==(const Files& a, const Files& b) {
  return a.jhr == b.jhr && a.jdt == b.jdt && a.jdx == b.jdx && a.jlr == b.jlr;
}

// A message header as found in a .JHR, read from the layout.
struct ParsedHeader {
  uint16_t revision = 0;
  uint32_t subfield_len = 0, msgid_crc = 0, reply_crc = 0, reply_to = 0, reply_first = 0,
           reply_next = 0, date_written = 0, date_received = 0, date_processed = 0, msg_num = 0,
           attribute = 0, attribute2 = 0, text_offset = 0, text_len = 0, password_crc = 0, cost = 0,
           times_read = 0;
  std::string signature;
  std::vector<std::pair<uint16_t, std::string>> subfields;
};

inline ParsedHeader ParseHeader(const std::string& jhr, size_t at) {
  ParsedHeader h;
  h.signature = jhr.substr(at, 4);
  h.revision = Get16(jhr, at + 4);
  h.subfield_len = Get32(jhr, at + 8);
  h.times_read = Get32(jhr, at + 12);
  h.msgid_crc = Get32(jhr, at + 16);
  h.reply_crc = Get32(jhr, at + 20);
  h.reply_to = Get32(jhr, at + 24);
  h.reply_first = Get32(jhr, at + 28);
  h.reply_next = Get32(jhr, at + 32);
  h.date_written = Get32(jhr, at + 36);
  h.date_received = Get32(jhr, at + 40);
  h.date_processed = Get32(jhr, at + 44);
  h.msg_num = Get32(jhr, at + 48);
  h.attribute = Get32(jhr, at + 52);
  h.attribute2 = Get32(jhr, at + 56);
  h.text_offset = Get32(jhr, at + 60);
  h.text_len = Get32(jhr, at + 64);
  h.password_crc = Get32(jhr, at + 68);
  h.cost = Get32(jhr, at + 72);
  size_t p = at + 76, end = at + 76 + h.subfield_len;
  while (p + 8 <= end) {
    uint16_t id = Get16(jhr, p);
    uint32_t len = Get32(jhr, p + 4);
    h.subfields.emplace_back(id, jhr.substr(p + 8, len));
    p += 8 + len;
  }
  return h;
}

// Base header fields: active count, modification counter, base number.
inline uint32_t ActiveCount(const Files& f) { return Get32(f.jhr, 12); }
inline uint32_t ModCounter(const Files& f) { return Get32(f.jhr, 8); }

// Every test in a fresh directory that is also the current one (so that a
// file left there by mistake shows), with a fixed clock, instant delays and
// no armed faults or spill limit left behind.
class JamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = dos::CurrentDirectory();
    ASSERT_EQ(dos::ChangeDirectory(dir_.path()), 0);
    dos::SetClockForTests([] { return dos::ClockReading{1996, 3, 5, 14, 7, 9, 0}; });
    dos::SetDelayForTests([this](uint32_t) { ++delays_; });
  }
  void TearDown() override {
    dos::ClearFaults();
    msgbase::JamSpill::LimitForTests(msgbase::JamSpill::kNoLimit);
    dos::SetClockForTests(nullptr);
    dos::SetDelayForTests(nullptr);
    if (!old_cwd_.empty()) {
      EXPECT_EQ(dos::ChangeDirectory(old_cwd_), 0);
    }
  }
  // A base object on the base at path, created first when missing.
  std::unique_ptr<msgbase::JamMessageBase> OpenJam(const std::string& path) {
    auto base = std::make_unique<msgbase::JamMessageBase>();
    base->SetBasePath(path);
    if (!base->BaseExists()) {
      EXPECT_EQ(base->CreateBase(200, 10), 0);
    }
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }
  // Composes and saves one message with the given text; answers the status.
  static uint16_t Post(msgbase::JamMessageBase& base, const std::string& to,
                       const std::string& text) {
    base.BeginNewMessage();
    base.SetSenderName("Sysop");
    base.SetRecipientName(to);
    base.SetSubjectText("Subject");
    base.PutText(text);
    return base.SaveMessage();
  }
  // A base path below the test directory.
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Files of the test directory other than those of JAM bases.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const std::string& name : testkit::ListHostDir(dir_.path())) {
      size_t dot = name.rfind('.');
      std::string ext = dot == std::string::npos ? "" : name.substr(dot);
      if (ext != ".jhr" && ext != ".jdt" && ext != ".jdx" && ext != ".jlr") {
        stray.push_back(name);
      }
    }
    return stray;
  }

  testkit::TempDir dir_;
  std::string old_cwd_;
  int delays_ = 0;
};

}  // namespace jamtest
