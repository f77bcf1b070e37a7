// A fresh temporary directory for one test, removed with everything in it
// when the object goes.
#pragma once

#include <string>
#include <vector>

namespace testkit {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending without a separator.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers on host paths, for setting up and checking fixtures.
std::string ReadHostFile(const std::string& path);  // empty when missing
void WriteHostFile(const std::string& path, const std::string& bytes);
bool HostFileExists(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListHostDir(const std::string& path);
// The path of the file or directory in dir whose name is name without
// regard to ASCII letter case (the program makes its files in lower case);
// empty when there is none.
std::string FindHostFile(const std::string& dir, const std::string& name);

}  // namespace testkit
