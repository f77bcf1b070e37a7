/*
 * Gives a test a directory that is removed with its TempDir object, and helpers that read, write,
 * list and find files on the host byte for byte.
 */
#include "tests/testkit/temp_dir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testkit {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rvq-test-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a buffer it may change. On
  // failure the path stays empty and the destructor removes nothing.
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ignored;  // a failed clean-up must not fail the test
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as empty; HostFileExists tells a missing file from an empty
// one.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool HostFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::vector<std::string> ListHostDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec))
    names.push_back(e.path().filename().string());
  // The directory iterator promises no order, so sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Ignores case and answers the name as stored on disk, or an empty string without a match.
std::string FindHostFile(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path().string();
  }
  return "";
}

}  // namespace testkit
