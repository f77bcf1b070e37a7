/*
 * Keeps the benchmark bases under one temporary root. FixtureDir builds a base on first request
 * and remembers its directory; ScratchCopy clears its target and copies the fixture there, leaving
 * the fixture itself unchanged for later copies.
 */
#include "bench/bench_fixtures.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "bench/bench_bases.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

std::string& RootStorage() {
  static std::string root;
  return root;
}

}  // namespace

const std::string& BenchRoot() {
  std::string& root = RootStorage();
  // If no attempt succeeds, root stays empty and the next call tries again.
  if (root.empty()) {
    std::random_device random;
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = base / ("rvqbench-" + std::to_string(random() % 1000000000u));
      // An existing directory makes this return false, so another number is tried and the run
      // never adopts a directory it did not create.
      if (fs::create_directory(candidate, error)) {
        root = candidate.string();
        break;
      }
    }
  }
  return root;
}

void RemoveBenchRoot() {
  std::string& root = RootStorage();
  if (!root.empty()) RemoveDir(root);
  root.clear();
}

std::string FixtureDir(char letter, int messages, size_t text_bytes) {
  static std::map<std::string, std::string> built;
  // For example, letter J with 1000 messages of 1024 bytes gives "J-1000-1024".
  std::string key =
      std::string(1, letter) + "-" + std::to_string(messages) + "-" + std::to_string(text_bytes);
  auto found = built.find(key);
  if (found != built.end()) return found->second;
  std::string dir = BenchRoot() + "/fixture-" + key;
  std::error_code error;
  fs::create_directories(dir, error);
  auto start = std::chrono::steady_clock::now();
  msgbase::BaseHandle base;
  std::string why;
  bool ok = OpenBenchBase(BenchAreaId(letter, dir), base, &why) &&
            FillBase(*base, messages, text_bytes, kScanName, kScanEvery);
  // The close comes first in the condition so that it runs even after a failed fill; a failed
  // close also fails the fixture.
  if (base) ok = CloseBenchBase(base) && ok;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "fixture %s base of %d messages of %zu bytes: %s (%.1f s)\n",
               FormatName(letter), messages, text_bytes, ok ? "built" : "FAILED", seconds);
  if (!ok) dir.clear();
  // A failure is stored too, as an empty path, so later requests do not repeat a build that
  // failed.
  built[key] = dir;
  return dir;
}

std::string ScratchCopy(char letter, int messages, size_t text_bytes, const std::string& tag) {
  std::string dir = BenchRoot() + "/scratch-" + tag;
  // Files left from an earlier use of the same tag would otherwise mix with the new copy.
  RemoveDir(dir);
  if (messages == 0) {
    std::error_code error;
    fs::create_directories(dir, error);
    return error ? std::string() : dir;
  }
  std::string fixture = FixtureDir(letter, messages, text_bytes);
  if (fixture.empty() || !CopyDir(fixture, dir)) return {};
  return dir;
}

bool CopyDir(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return false;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  return !error;
}

void RemoveDir(const std::string& dir) {
  // Taking the error code keeps remove_all from throwing on file system errors; a failed removal
  // goes unreported.
  std::error_code error;
  fs::remove_all(dir, error);
}

}  // namespace bench
