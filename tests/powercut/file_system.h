// The kernel side of a power cut on a file system of its own: mounting and
// unmounting the loop device's file system, making everything on it durable
// (as a disk that kept power would have it), and the going-down ioctl that
// stops the file system at once, without writing back what is still in
// memory or in its journal (the way file-system test suites simulate a cut).
#pragma once

#include <string>

namespace powercut {

struct Mount {
  std::string device;   // the loop device, e.g. /dev/loop3
  std::string dir;      // where it is mounted
  std::string type;     // "ext4", "xfs"
  std::string options;  // mount data, e.g. "commit=1"
};

// Empty when done, else what failed (with strerror).
std::string MountFileSystem(const Mount& m);
// Retries for a few seconds while a process still uses the mount.
std::string UnmountFileSystem(const Mount& m);
// syncfs(2): everything written so far is on the disk.
std::string SyncFileSystem(const std::string& dir);

// An open descriptor of the mount's root for the cut, opened before the
// runs start so that the cut itself makes no path lookup.
class CutSwitch {
 public:
  explicit CutSwitch(const std::string& dir);
  ~CutSwitch();
  CutSwitch(const CutSwitch&) = delete;
  CutSwitch& operator=(const CutSwitch&) = delete;
  bool ready() const { return fd_ >= 0; }
  // EXT4_IOC_SHUTDOWN = XFS_IOC_GOINGDOWN with the flag "no log flush":
  // empty when the file system is down.
  std::string Cut();

 private:
  int fd_ = -1;
};

}  // namespace powercut
