// The fixture of tests that drive the real formats in-process: the built-in
// formats registered, pauses instant, and a fresh temporary directory as the
// current one (a file a format left there would show); the pauses,
// any armed faults and the current directory are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "msgbase/all_formats.h"
#include "platform/clock.h"
#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace reliability {

template <class Param>
class FormatsInTempDir : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    dos::SetDelayForTests([](uint32_t) {});
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    dos::ClearFaults();
    dos::SetDelayForTests({});
    std::filesystem::current_path(previous_dir_);
  }

  testkit::TempDir dir_;
  std::filesystem::path previous_dir_;
};

}  // namespace reliability
