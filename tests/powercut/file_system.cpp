/*
 * Wraps the kernel calls so that each function returns an empty string on success, or a message
 * ending in the strerror text. Mounting and unmounting work from the same Mount. CutSwitch holds
 * its descriptor until destruction, which keeps the mount busy, so it must be gone before the
 * unmount can succeed.
 */
#include "tests/powercut/file_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tests/reliability/program_runs.h"

namespace powercut {

namespace {

// The same number on ext4 and xfs: _IOR('X', 125, __u32).
constexpr unsigned long kGoingDown = _IOR('X', 125, uint32_t);
// EXT4_GOING_FLAGS_NOLOGFLUSH = XFS_FSOP_GOING_FLAGS_NOLOGFLUSH.
constexpr uint32_t kNoLogFlush = 2;

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string MountFileSystem(const Mount& m) {
  if (mount(m.device.c_str(), m.dir.c_str(), m.type.c_str(), 0, m.options.c_str()) != 0) {
    return Failed("mount " + m.device + " on " + m.dir);
  }
  return "";
}

std::string UnmountFileSystem(const Mount& m) {
  // Only EBUSY is worth waiting out: 100 tries 50 ms apart give about five seconds. Other errors
  // end the loop at once.
  for (int i = 0; i < 100; ++i) {
    if (umount2(m.dir.c_str(), 0) == 0) return "";
    if (errno != EBUSY) break;
    reliability::SleepMicros(50000);
  }
  return Failed("umount " + m.dir);
}

std::string SyncFileSystem(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Failed("open " + dir);
  // The message is built before close, which could overwrite errno.
  std::string error = syncfs(fd) == 0 ? "" : Failed("syncfs " + dir);
  close(fd);
  return error;
}

CutSwitch::CutSwitch(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {}

CutSwitch::~CutSwitch() {
  if (fd_ >= 0) close(fd_);
}

std::string CutSwitch::Cut() {
  uint32_t flags = kNoLogFlush;
  return ioctl(fd_, kGoingDown, &flags) == 0 ? "" : Failed("the going-down ioctl");
}

}  // namespace powercut
