// Shared by the *.MSG base tests: a base in a fresh directory, a fixed
// clock, and message files built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/msg_header.h"
#include "platform/clock.h"
#include "platform/dos_os.h"
#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace fido_test {

// 5 March 1996, 14:07:09: the date field reads '05 Mar 96  14:07:00'.
inline dos::ClockReading FixedMoment() {
  dos::ClockReading r;
  r.year = 1996, r.month = 3, r.day = 5, r.hour = 14, r.minute = 7, r.second = 9;
  return r;
}

// A stored message: header fields given, the rest zero, then the text.
inline std::string MessageBytes(const std::string& from, const std::string& to,
                                const std::string& subject, const std::string& date_field,
                                uint16_t attributes, const std::string& text) {
  msgbase::msg::Header h;
  std::copy_n(from.begin(), std::min<size_t>(from.size(), 36), h.sender.begin());
  std::copy_n(to.begin(), std::min<size_t>(to.size(), 36), h.recipient.begin());
  std::copy_n(subject.begin(), std::min<size_t>(subject.size(), 72), h.subject.begin());
  std::copy_n(date_field.begin(), std::min<size_t>(date_field.size(), 20), h.date_time.begin());
  h.attributes = attributes;
  return msgbase::msg::HeaderBytes(h) + text;
}

inline std::string MessageWithText(const std::string& text) {
  return MessageBytes("Sysop", "Joe User", "Hi", "05 Mar 96  14:07:00", 0,
                      text + std::string(1, '\0'));
}

class FidoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::SetClockForTests(FixedMoment);
    dos::SetDelayForTests([](uint32_t) {});
  }
  void TearDown() override {
    dos::os::SimulateNoUnnamedFilesForTests(false);
    dos::ClearFaults();
    dos::SetClockForTests(nullptr);
    dos::SetDelayForTests(nullptr);
  }

  std::string BasePath() const { return dir_.path() + "/"; }
  std::string HostFile(const std::string& name) const { return dir_ / name; }
  void Put(const std::string& name, const std::string& bytes) const {
    testkit::WriteHostFile(dir_ / name, bytes);
  }
  std::string Get(const std::string& name) const { return testkit::ReadHostFile(dir_ / name); }

  // A base on the test directory, opened (the directory scanned).
  std::unique_ptr<msgbase::FidoMessageBase> OpenedBase() const {
    auto base = msgbase::FidoMessageBase::Make();
    EXPECT_TRUE(base);
    base->SetBasePath(BasePath());
    EXPECT_EQ(base->OpenBase(), 0);
    return base;
  }

  testkit::TempDir dir_;
};

// The two ways a message is composed: in an unnamed file linked in under
// its number, where the file system offers unnamed files, and in a compose
// file renamed into place, where it does not (FUSE, older file systems).
enum class ComposeWay { kUnnamed, kNamed };

inline std::string WayName(const ::testing::TestParamInfo<ComposeWay>& info) {
  return info.param == ComposeWay::kUnnamed ? "Unnamed" : "ComposeFile";
}

// A FidoTest run each way: for kNamed the file layer offers no unnamed files.
class FidoWaysTest : public FidoTest, public ::testing::WithParamInterface<ComposeWay> {
 protected:
  void SetUp() override {
    FidoTest::SetUp();
    dos::os::SimulateNoUnnamedFilesForTests(GetParam() == ComposeWay::kNamed);
  }
};

}  // namespace fido_test
