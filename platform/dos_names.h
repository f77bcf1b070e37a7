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

// True when leaf is under none of its spellings but made_as in the host
// directory dir (one lstat each); false when one is there, or it cannot be
// told. What a never-replacing rename or link to made_as must ask first.
bool OtherSpellingsMissing(const std::string& dir, const std::string& leaf,
                           const std::string& made_as);

// Where the files of a message base are on the disk. A base is a base path
// (a DOS name whose last component is the stem all its files share) and
// extensions; its main file (.jhr, .SQD) says whether it exists. Other
// tools spell these files every way (USERS.sqd, Users.jhr, Users.SQD), so
// the main file is looked up under the cheap spellings of the stem with the
// extension in lower case (exact, all-lower, all-upper: one lstat each, the
// same in every format whatever case the format spells its extensions in),
// and when none is there, by one read of its directory for a name that
// matches without regard to case, the smallest in byte order. So only a
// base that the cheap spellings miss costs a directory read.
struct BaseSpelling {
  std::string base;       // the base path, its stem as the main file found spells it
  std::string extension;  // the found main file's extension; "" when the base is missing
  std::string found;      // host path of the main file; "" when the base is missing
  std::string twin;       // host path of a second spelling of it; "" when none was seen
};
// twin: after a cheap hit, the other cheap spellings are looked at too (a
// stale DOS copy USERS.SQD beside the live users.sqd); after a directory
// read, any second match. The same file under two names (a file system
// that ignores case) is no twin. Every twin met is also kept for
// TakeBaseTwins.
BaseSpelling FindBaseSpelling(const std::string& base, const std::string& main_extension);
// The DOS name of one of the base's files: the base path (as found) and the
// extension, whose letters take the case of the found main file's
// extension letter by letter ("USERS" and ".SQI" give "USERS.sqi" when the
// data file is USERS.sqd); as given when found_extension is "" (a missing
// base), so a new base gets the spelling files are created in.
std::string BaseFileName(const std::string& base, const std::string& found_extension,
                         const std::string& extension);

// The bases FindBaseSpelling found under two spellings since the last call,
// each pair once (used, other: host paths), for a line that tells the sysop.
struct BaseTwin {
  std::string used;
  std::string other;
  bool operator==(const BaseTwin&) const = default;
};
std::vector<BaseTwin> TakeBaseTwins();

bool EqualFolded(const std::string& a, const std::string& b);

// Appends a component to a host directory path.
std::string JoinHost(const std::string& directory, const std::string& component);

// The host directory that drive letters stand for, ending in '/'.
std::string DriveRoot();

}  // namespace dos
