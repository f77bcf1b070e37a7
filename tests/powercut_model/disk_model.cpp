/*
 * Turns the file changes made under one directory into a replayable list, then rebuilds from it
 * the trees a power cut could leave. DiskRecorder copies the starting tree, then receives
 * callbacks from the file layer and appends a DiskEvent for the changes it can tie to its root.
 * CutModel takes that copy and the list, works out which events a later sync had covered, and
 * replays the chosen ones in their recorded order through Apply. File bytes are keyed by inode and
 * names map to inodes, so a name and its data can survive or vanish separately. Materialize writes
 * a resulting image to a real directory, and Fingerprint reduces one to comparable text.
 */
#include "tests/powercut_model/disk_model.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/dos_os.h"

namespace powercut {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSector = 512;

std::string ParentOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

// The root is the empty string and is never listed in dirs, so it counts as present here.
bool HasDir(const DiskImage& image, const std::string& dir) {
  return dir.empty() || image.dirs.count(dir) != 0;
}

bool NameFree(const DiskImage& image, const std::string& path) {
  return image.files.count(path) == 0 && image.dirs.count(path) == 0;
}

bool DirEmpty(const DiskImage& image, const std::string& dir) {
  // The slash keeps siblings apart: "base/" matches "base/x" but not "base2/x".
  const std::string lead = dir + "/";
  auto under = [&](const std::string& p) { return p.rfind(lead, 0) == 0; };
  return std::none_of(image.dirs.begin(), image.dirs.end(), under) &&
         std::none_of(image.files.begin(), image.files.end(),
                      [&](const auto& f) { return under(f.first); });
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes bytes at offset, the file grown with zeros to reach it; with a
// sector mask, only the sectors of the file whose bit is set (the file
// grown over the whole write all the same).
void WriteInto(std::string& content, uint64_t offset, const std::string& bytes,
               const std::vector<bool>* sectors) {
  const uint64_t end = offset + bytes.size();
  // Growing comes before the sector choice, so a write that loses every sector still leaves the
  // longer size, filled with zeros.
  if (content.size() < end) content.resize(end, '\0');
  if (sectors == nullptr) {
    content.replace(offset, bytes.size(), bytes);
    return;
  }
  // The mask counts from the write's first sector, not from the start of the file. A write of 512
  // bytes at offset 100 ends at 612 and is cut into 100 to 512 (flag 0) and 512 to 612 (flag 1).
  const uint64_t first = offset / kSector;
  for (uint64_t at = offset; at < end;) {
    const uint64_t sector = at / kSector;
    const uint64_t stop = std::min(end, (sector + 1) * kSector);
    if ((*sectors)[sector - first]) content.replace(at, stop - at, bytes, at - offset, stop - at);
    at = stop;
  }
}

// One change applied to an image, as far as the image allows it.
void Apply(DiskImage& image, const DiskEvent& e, const std::vector<bool>* sectors) {
  using Kind = DiskEvent::Kind;
  switch (e.kind) {
    case Kind::kCreate:
    case Kind::kLink:
      // The parent's own creation may have been dropped from this subset, in which case the file
      // cannot appear either. No contents entry is made here; Read and Materialize take a missing
      // one as an empty file.
      if (HasDir(image, ParentOf(e.path)) && NameFree(image, e.path)) {
        image.files[e.path] = e.inode;
      }
      break;
    case Kind::kWrite:
      // Bytes go to the inode even when its name was dropped; they then stay in contents with no
      // name leading to them.
      WriteInto(image.contents[e.inode], e.offset, e.bytes, sectors);
      break;
    case Kind::kTruncate:
      image.contents[e.inode].resize(e.offset, '\0');
      break;
    case Kind::kUnlink:
      image.files.erase(e.path);
      break;
    case Kind::kRename: {
      auto from = image.files.find(e.path);
      if (from != image.files.end() && HasDir(image, ParentOf(e.to)) && NameFree(image, e.to)) {
        // Copied out first, because erase invalidates the iterator.
        const int inode = from->second;
        image.files.erase(from);
        image.files[e.to] = inode;
      }
      break;
    }
    case Kind::kMakeDir:
      if (HasDir(image, ParentOf(e.path)) && NameFree(image, e.path)) image.dirs.insert(e.path);
      break;
    case Kind::kRemoveDir:
      // When the unlink of a file inside was dropped, the directory still holds it and the removal
      // has no effect.
      if (image.dirs.count(e.path) != 0 && DirEmpty(image, e.path)) image.dirs.erase(e.path);
      break;
    case Kind::kDataSync:
    case Kind::kDirSync:
      break;
  }
}

}  // namespace

std::string DiskImage::Read(const std::string& name) const {
  auto f = files.find(name);
  if (f == files.end()) return "";
  auto c = contents.find(f->second);
  return c == contents.end() ? "" : c->second;
}

bool DiskEvent::ChangesNames() const {
  switch (kind) {
    case Kind::kCreate:
    case Kind::kUnlink:
    case Kind::kRename:
    case Kind::kLink:
    case Kind::kMakeDir:
    case Kind::kRemoveDir:
      return true;
    default:
      return false;
  }
}

// The starting tree is read here, not in Start(), so nothing under root should change between the
// two. Root has to exist, or the directory iterator throws, and has to be absolute, because
// Inside() compares it with absolute paths.
DiskRecorder::DiskRecorder(const std::string& root)
    : root_(fs::path(root).lexically_normal().string()) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    const std::string relative = fs::relative(entry.path(), root_).string();
    if (entry.is_directory()) {
      initial_.dirs.insert(relative);
    } else if (entry.is_regular_file()) {
      initial_.files[relative] = next_inode_;
      initial_.contents[next_inode_++] = ReadWhole(entry.path());
    }
  }
  live_files_ = initial_.files;
}

DiskRecorder::~DiskRecorder() { Stop(); }

void DiskRecorder::Start() {
  started_ = true;
  dos::os::SetChangeObserverForTests(this);
}

void DiskRecorder::Stop() {
  // Without this check, a recorder that was never started would clear an observer set by another
  // one when it is destroyed.
  if (!started_) return;
  dos::os::SetChangeObserverForTests(nullptr);
  started_ = false;
}

// Works on the text of the path alone: "." and ".." are folded, but symbolic links are not
// followed. A relative path is taken from the current directory at the time of the call.
bool DiskRecorder::Inside(const std::string& path, std::string& relative) const {
  fs::path p(path);
  if (p.is_relative()) p = fs::current_path() / p;
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  if (normal == root_) {
    relative.clear();
    return true;
  }
  // With root "/t/bbs" the added slash keeps "/t/bbs2/x" outside.
  if (normal.rfind(root_ + "/", 0) != 0) return false;
  relative = normal.substr(root_.size() + 1);
  return true;
}

void DiskRecorder::Opened(int fd, const std::string& path, int flags) {
  std::string rel;
  if (!Inside(path, rel)) return;
  // On Linux O_TMPFILE contains the O_DIRECTORY bit, so it is compared as a whole mask and before
  // the directory test; otherwise a nameless file would be taken for a directory.
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    fd_inode_[fd] = next_inode_++;  // no name yet
    return;
  }
  if ((flags & O_DIRECTORY) != 0) {
    fd_dir_[fd] = rel;
    return;
  }
  auto live = live_files_.find(rel);
  if (live != live_files_.end()) {
    fd_inode_[fd] = live->second;
    // Opening a known file adds no event unless it empties the file.
    if ((flags & O_TRUNC) != 0) Add({DiskEvent::Kind::kTruncate, "", "", live->second, 0, ""});
    return;
  }
  if ((flags & O_CREAT) == 0) {
    // A directory opened to be read, or a file the record never saw.
    std::error_code ec;
    if (!fs::is_directory(root_ + "/" + rel, ec)) ++unknown_files_;
    fd_dir_[fd] = rel;
    return;
  }
  const int inode = next_inode_++;
  live_files_[rel] = inode;
  fd_inode_[fd] = inode;
  Add({DiskEvent::Kind::kCreate, rel, "", inode, 0, ""});
}

void DiskRecorder::Wrote(int fd, off_t offset, const void* data, size_t count) {
  auto f = fd_inode_.find(fd);
  if (f == fd_inode_.end()) return;
  // The bytes are copied, since the caller's buffer need not outlive the call.
  Add({DiskEvent::Kind::kWrite, "", "", f->second, static_cast<uint64_t>(offset),
       std::string(static_cast<const char*>(data), count)});
}

void DiskRecorder::Truncated(int fd, off_t size) {
  auto f = fd_inode_.find(fd);
  if (f == fd_inode_.end()) return;
  Add({DiskEvent::Kind::kTruncate, "", "", f->second, static_cast<uint64_t>(size), ""});
}

void DiskRecorder::SyncedData(int fd) {
  auto f = fd_inode_.find(fd);
  if (f != fd_inode_.end()) Add({DiskEvent::Kind::kDataSync, "", "", f->second, 0, ""});
}

void DiskRecorder::Synced(int fd) {
  if (auto d = fd_dir_.find(fd); d != fd_dir_.end()) {
    // Only a directory's descriptor makes names durable. Syncing a new file covers its data, while
    // its name still waits for the parent directory's sync.
    Add({DiskEvent::Kind::kDirSync, d->second, "", -1, 0, ""});
  } else {
    SyncedData(fd);  // a file's fsync holds its data too
  }
}

void DiskRecorder::Closed(int fd) {
  // The system reuses descriptor numbers, so a stale entry would tie later writes to the wrong
  // inode.
  fd_inode_.erase(fd);
  fd_dir_.erase(fd);
}

void DiskRecorder::Unlinked(const std::string& path) {
  std::string rel;
  if (!Inside(path, rel)) return;
  // Only the name goes. A descriptor still open keeps its inode in fd_inode_, so later writes
  // through it are still recorded.
  live_files_.erase(rel);
  Add({DiskEvent::Kind::kUnlink, rel, "", -1, 0, ""});
}

void DiskRecorder::MadeDir(const std::string& path) {
  std::string rel;
  if (Inside(path, rel)) Add({DiskEvent::Kind::kMakeDir, rel, "", -1, 0, ""});
}

void DiskRecorder::RemovedDir(const std::string& path) {
  std::string rel;
  if (Inside(path, rel)) Add({DiskEvent::Kind::kRemoveDir, rel, "", -1, 0, ""});
}

void DiskRecorder::Renamed(const std::string& from, const std::string& to) {
  std::string rel_from, rel_to;
  if (!Inside(from, rel_from) || !Inside(to, rel_to)) return;
  auto f = live_files_.find(rel_from);
  if (f == live_files_.end()) return;
  const int inode = f->second;
  live_files_.erase(f);
  live_files_[rel_to] = inode;
  Add({DiskEvent::Kind::kRename, rel_from, rel_to, inode, 0, ""});
}

void DiskRecorder::Linked(const std::string& from, const std::string& to) {
  std::string rel_from, rel_to;
  if (!Inside(from, rel_from) || !Inside(to, rel_to)) return;
  auto f = live_files_.find(rel_from);
  if (f == live_files_.end()) return;
  live_files_[rel_to] = f->second;
  // The event carries the new name as its path; the source is needed only to find the inode.
  Add({DiskEvent::Kind::kLink, rel_to, "", f->second, 0, ""});
}

// Gives a name to an inode known by its descriptor, such as one Opened() numbered for O_TMPFILE.
void DiskRecorder::LinkedOpen(int fd, const std::string& to) {
  std::string rel;
  auto f = fd_inode_.find(fd);
  if (!Inside(to, rel) || f == fd_inode_.end()) return;
  live_files_[rel] = f->second;
  Add({DiskEvent::Kind::kLink, rel, "", f->second, 0, ""});
}

CutModel::CutModel(DiskImage initial, std::vector<DiskEvent> events)
    : initial_(std::move(initial)), events_(std::move(events)) {}

// Walks the events before point once, holding each change as pending until a matching sync comes.
// For create, write, data sync, directory sync, point 3 gives false, true, true, and point 4 gives
// true throughout. Syncs mark themselves durable so that Unsynced() counts changes only.
std::vector<bool> CutModel::DurableAt(size_t point) const {
  using Kind = DiskEvent::Kind;
  std::vector<bool> durable(point, false);
  std::map<int, std::vector<size_t>> data;           // inode -> changes not synced
  std::map<std::string, std::vector<size_t>> names;  // directory -> changes not synced
  std::map<size_t, int> directories_left;            // a rename -> directories not synced
  for (size_t i = 0; i < point; ++i) {
    const DiskEvent& e = events_[i];
    if (e.ChangesData()) {
      data[e.inode].push_back(i);
    } else if (e.ChangesNames()) {
      names[ParentOf(e.path)].push_back(i);
      directories_left[i] = 1;
      // A move from "a/x" to "b/x" waits in both lists with a count of 2: syncing "a" leaves 1,
      // and syncing "b" reaches 0 and makes it durable.
      if (e.kind == Kind::kRename && ParentOf(e.to) != ParentOf(e.path)) {
        names[ParentOf(e.to)].push_back(i);
        directories_left[i] = 2;
      }
    } else if (e.kind == Kind::kDataSync) {
      for (size_t j : data[e.inode]) durable[j] = true;
      data[e.inode].clear();
      durable[i] = true;
    } else if (e.kind == Kind::kDirSync) {
      for (size_t j : names[e.path]) {
        if (--directories_left[j] == 0) durable[j] = true;
      }
      // Clearing matters for the counts: a second sync of the same directory would otherwise stand
      // in for the other directory of a rename.
      names[e.path].clear();
      durable[i] = true;
    }
  }
  return durable;
}

size_t CutModel::Unsynced(size_t point) const {
  const std::vector<bool> durable = DurableAt(point);
  return static_cast<size_t>(std::count(durable.begin(), durable.end(), false));
}

DiskImage CutModel::StateAt(size_t point, CutKind kind, uint64_t seed) const {
  const std::vector<bool> durable = DurableAt(point);
  // Mixing in the point gives one seed different choices at different points, while the same pair
  // repeats exactly.
  std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + point);
  DiskImage image = initial_;
  // Durable events are replayed in place among the others rather than first, because a later
  // change may depend on an earlier one.
  for (size_t i = 0; i < point; ++i) {
    const DiskEvent& e = events_[i];
    bool keep = durable[i];
    std::vector<bool> sectors;
    if (!keep) {
      switch (kind) {
        case CutKind::kNone:
          break;
        case CutKind::kAll:
          keep = true;
          break;
        case CutKind::kDataOnly:
          keep = e.ChangesData();
          break;
        case CutKind::kNamesOnly:
          keep = e.ChangesNames();
          break;
        case CutKind::kRandom:
          keep = random() % 2 == 0;
          // A write that arrives in part: some of its sectors.
          if (keep && e.kind == DiskEvent::Kind::kWrite && random() % 3 == 0) {
            // One flag is drawn for each sector touched: 512 bytes at offset 100 run from sector 0
            // to (100 + 512 - 1) / 512 = 1, so two flags.
            const uint64_t first = e.offset / kSector;
            const uint64_t last = (e.offset + e.bytes.size() - 1) / kSector;
            for (uint64_t s = first; s <= last; ++s) sectors.push_back(random() % 2 == 0);
          }
          break;
      }
    }
    // An empty mask means the write was not split and is applied whole.
    if (keep) Apply(image, e, sectors.empty() ? nullptr : &sectors);
  }
  return image;
}

void Materialize(const DiskImage& image, const std::string& root) {
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) fs::remove_all(entry);
  // Directories come before files, because opening an output file does not create its parent.
  for (const std::string& dir : image.dirs) fs::create_directories(root + "/" + dir);
  std::map<int, std::string> first_name;  // names of one inode are links to one file
  for (const auto& [name, inode] : image.files) {
    const std::string path = root + "/" + name;
    if (auto linked = first_name.find(inode); linked != first_name.end()) {
      fs::create_hard_link(linked->second, path);
      continue;
    }
    first_name[inode] = path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto c = image.contents.find(inode);
    if (c != image.contents.end()) out << c->second;
  }
}

// Inode numbers are left out and shared files are shown by their first name in sorted order, so
// images that differ only in numbering give the same text. Bytes without a name do not appear.
std::string Fingerprint(const DiskImage& image) {
  std::string text;
  for (const std::string& dir : image.dirs) text += "d " + dir + "\n";
  std::map<int, std::string> first_name;
  for (const auto& [name, inode] : image.files) {
    if (auto linked = first_name.find(inode); linked != first_name.end()) {
      text += "l " + name + " " + linked->second + "\n";
      continue;
    }
    first_name[inode] = name;
    const std::string bytes = image.Read(name);
    // The size ahead of the bytes marks where they end, so content that looks like an entry line
    // cannot pass for one.
    text += "f " + name + " " + std::to_string(bytes.size()) + "\n" + bytes;
  }
  return text;
}

}  // namespace powercut
