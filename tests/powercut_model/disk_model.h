// A model of what a disk may hold after a power cut, at every point of a
// run. The recorder watches every change the file layer makes under one
// directory (writes, truncations, creates, renames, links, unlinks,
// directories made and removed, and the syncs), and the cut model builds,
// for a point of that record, the states the disk may hold had the power
// gone there.
//
// The model is the worst case POSIX allows on a local file system:
// - the data of a file are on the disk up to its last fdatasync; of the
//   writes and truncations after it, any subset may be there, in the order
//   made, and a write may be there in part, in whole 512-byte sectors of the
//   file, the file's size grown over it all the same (the sectors not there
//   read as what they held, zeros past the old end);
// - the names of a directory are on the disk up to its last fsync; of the
//   creates, links, unlinks, renames and directories made or removed after
//   it, any subset may be there, in the order made (one whose name is
//   missing or taken in that subset does not happen); a rename between two
//   directories is durable once both have been synced.
// The states of a point are: what was synced plus none of the rest, all of
// it, all data and no names, all names and no data, and seeded random
// choices, so that every run of the test judges the same states.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os_observer.h"

namespace powercut {

// The files and directories under the root; paths relative to it, '/'
// separated. A file is an inode (several names may share one).
struct DiskImage {
  std::set<std::string> dirs;
  std::map<std::string, int> files;     // name -> inode
  std::map<int, std::string> contents;  // inode -> bytes
  // The bytes the name holds; empty when there is no such file.
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const { return files.count(name) != 0; }
};

// One change the file layer made.
struct DiskEvent {
  enum class Kind {
    kCreate,     // path made, a new empty inode
    kWrite,      // bytes at offset of inode
    kTruncate,   // inode cut or grown to offset bytes
    kDataSync,   // inode's data durable
    kUnlink,     // path
    kRename,     // path to `to`
    kLink,       // path made for inode
    kMakeDir,    // path
    kRemoveDir,  // path
    kDirSync,    // the names of directory path durable ("" is the root)
  };
  Kind kind = Kind::kCreate;
  std::string path;
  std::string to;
  int inode = -1;
  uint64_t offset = 0;
  std::string bytes;
  bool ChangesData() const { return kind == Kind::kWrite || kind == Kind::kTruncate; }
  bool ChangesNames() const;
};

// Records what the file layer changes under root between Start and Stop.
// The tree under root at Start is the first state, all of it durable.
class DiskRecorder : public dos::os::ChangeObserver {
 public:
  explicit DiskRecorder(const std::string& root);
  ~DiskRecorder() override;
  void Start();
  void Stop();

  const DiskImage& initial() const { return initial_; }
  const std::vector<DiskEvent>& events() const { return events_; }
  // Opens of files under root that the record did not know: the model and
  // the disk parted ways (a test should expect none).
  int unknown_files() const { return unknown_files_; }

  void Opened(int fd, const std::string& path, int flags) override;
  void Wrote(int fd, off_t offset, const void* data, size_t count) override;
  void Truncated(int fd, off_t size) override;
  void SyncedData(int fd) override;
  void Synced(int fd) override;
  void Closed(int fd) override;
  void Unlinked(const std::string& path) override;
  void MadeDir(const std::string& path) override;
  void RemovedDir(const std::string& path) override;
  void Renamed(const std::string& from, const std::string& to) override;
  void Linked(const std::string& from, const std::string& to) override;
  void LinkedOpen(int fd, const std::string& to) override;

 private:
  // The path relative to root; false when it lies outside.
  bool Inside(const std::string& path, std::string& relative) const;
  void Add(DiskEvent e) { events_.push_back(std::move(e)); }

  std::string root_;
  DiskImage initial_;
  std::vector<DiskEvent> events_;
  std::map<std::string, int> live_files_;  // the names as they are now
  std::map<int, int> fd_inode_;
  std::map<int, std::string> fd_dir_;
  int next_inode_ = 0;
  int unknown_files_ = 0;
  bool started_ = false;
};

// What to keep of the changes not synced at a cut.
enum class CutKind { kNone, kAll, kDataOnly, kNamesOnly, kRandom };

class CutModel {
 public:
  CutModel(DiskImage initial, std::vector<DiskEvent> events);
  // Points are 0 (before the first change) to events().size() (after the
  // last).
  size_t points() const { return events_.size() + 1; }
  const std::vector<DiskEvent>& events() const { return events_; }
  // The changes before point that no sync had made durable there.
  size_t Unsynced(size_t point) const;
  // The state after a cut at point; seed picks a kRandom choice.
  DiskImage StateAt(size_t point, CutKind kind, uint64_t seed = 0) const;

 private:
  std::vector<bool> DurableAt(size_t point) const;
  DiskImage initial_;
  std::vector<DiskEvent> events_;
};

// Makes the tree under root the image (everything else there goes).
void Materialize(const DiskImage& image, const std::string& root);
// A text that two images share only when they hold the same names and bytes.
std::string Fingerprint(const DiskImage& image);

}  // namespace powercut
