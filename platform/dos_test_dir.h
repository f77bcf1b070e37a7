// Test fixture of the file layer's tests: a fresh temporary directory that
// drive letters stand for, and host-side helpers to set up and inspect it.
// Restores the drive root, the current directory and the fault rules.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/file_faults.h"

namespace dos_test {

class DosDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "rvq-dos-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    old_cwd_ = std::filesystem::current_path().string();
    dos::SetDriveRoot(root_);
    dos::ClearFaults();
    // What earlier tests left for the barrier is gone with their
    // directories: a sync of it asks for nothing that is there.
    (void)dos::SyncChanges();
  }

  void TearDown() override {
    dos::ClearFaults();
    dos::SetDriveRoot("");
    std::error_code ignored;  // a failed clean-up must not fail the test
    std::filesystem::current_path(old_cwd_, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // Host path of a name below the temporary directory.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  void Put(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Get(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void Dir(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }
  bool Exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Host(relative), ec));
  }
  // The names in a directory, sorted.
  std::vector<std::string> List(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Host(relative))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
  std::string old_cwd_;
};

}  // namespace dos_test
