// Translation of DOS names into host paths: separators, the drive root, and
// the spellings under which existing components are looked up. Nothing is
// cached: every call asks the file system again.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace dos {

// A DOS name taken apart, before any lookup.
struct ParsedName {
  std::string base;                 // "" (relative), "/" or the drive root ending in '/'
  std::vector<std::string> parts;   // the components, empty ones dropped
  bool trailing_separator = false;  // the name ends in '\' or '/': all parts are directories
};
ParsedName ParseDosName(const std::string& dos_name);

// How the last component is looked up: a file under its exact, all-lower
// and all-upper spellings (one lstat each, never a directory read), or a
// directory under any spelling, as the components on the way are.
// kAny: as a file, and only when no spelling exists, as a directory under
// any spelling (a directory search for one name).
enum class LastPart { kFile, kDirectory, kAny };

struct ResolvedName {
  std::string path;           // the host path to hand to the OS
  std::string parent;         // host path of the directory that holds the last part
  std::string last;           // host spelling of the last part ("" for a root)
  bool dirs_found = true;     // every directory on the way exists
  bool found = false;         // the last part exists under a looked-up spelling
  bool is_directory = false;  // ... and is a directory
  struct stat info {};        // what the lookup saw of it (lstat for a file lookup)
};

// Looks the name up. for_create: a last part that does not exist gets its
// creation spelling instead of the spelling given.
ResolvedName ResolveName(const std::string& dos_name, LastPart kind, bool for_create);
// The same for a name taken apart already.
ResolvedName ResolveName(const ParsedName& name, LastPart kind, bool for_create);

// The host path of the first count parts as they are spelled, with no
// lookup: where it exists, the path every lookup picks first.
std::string ExactHostPath(const ParsedName& name, size_t count);

// The host path of the first count parts, each found as a directory under
// any spelling; dirs_found is false when one of them is missing (that one
// and those after it stay as given).
std::string ResolveDirectories(const ParsedName& name, size_t count, bool& dirs_found);

// The spelling a new file or directory gets: all lower case when the part
// before the last '.' has no lower-case letter, otherwise as given.
std::string CreationSpelling(const std::string& component);

// The spellings a file is looked up under: exact, all-lower, all-upper,
// each once, in that order (for a range-for).
class Spellings {
 public:
  explicit Spellings(const std::string& part);
  const std::string* begin() const { return names_.data(); }
  const std::string* end() const { return names_.data() + count_; }

 private:
  std::array<std::string, 3> names_;
  size_t count_ = 0;
};

bool EqualFolded(const std::string& a, const std::string& b);

// Appends a component to a host directory path.
std::string JoinHost(const std::string& directory, const std::string& component);

// The host directory that drive letters stand for, ending in '/'.
std::string DriveRoot();

}  // namespace dos
