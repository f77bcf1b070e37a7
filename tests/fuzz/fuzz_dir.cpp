/*
 * Keeps one directory per process, made by the first ScratchDir() call; clearing and writing both
 * go through that call, so neither needs a setup step before it.
 */
#include "tests/fuzz/fuzz_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzzing {

namespace fs = std::filesystem;

const std::string& ScratchDir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* dir = [] {
    std::error_code ec;
    fs::path root =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps fuzzing jobs that run side by side from clearing each other's files.
    fs::path d = root / ("rvq-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d, ec);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(ScratchDir(), ignored);
    });
    return new std::string(d.string());
  }();
  return *dir;
}

void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ScratchDir(), ec)) {
    // Only the entries go; the directory stays, since ScratchDir() creates it just once.
    fs::remove_all(entry.path(), ec);
  }
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace fuzzing
