// Tests: an observer told of every call of the file layer that changes what
// a disk holds, once the call has succeeded, with the host paths and
// descriptors as the kernel got them. The power-cut model records a run
// through it. With no observer set (a program's whole life) each call pays
// one test of a pointer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dos::os {

class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  // flags as given to open(2); an unnamed file (O_TMPFILE) has the
  // directory as its path.
  virtual void Opened(int fd, const std::string& path, int flags) = 0;
  // count bytes at offset (the position the write used).
  virtual void Wrote(int fd, off_t offset, const void* data, size_t count) = 0;
  virtual void Truncated(int fd, off_t size) = 0;
  virtual void SyncedData(int fd) = 0;  // fdatasync
  virtual void Synced(int fd) = 0;      // fsync (of a directory)
  virtual void Closed(int fd) = 0;
  virtual void Unlinked(const std::string& path) = 0;
  virtual void MadeDir(const std::string& path) = 0;
  virtual void RemovedDir(const std::string& path) = 0;
  virtual void Renamed(const std::string& from, const std::string& to) = 0;
  virtual void Linked(const std::string& from, const std::string& to) = 0;
  // An unnamed file given its first name.
  virtual void LinkedOpen(int fd, const std::string& to) = 0;
};

// Sets the observer (nullptr: none). It must outlive its setting.
void SetChangeObserverForTests(ChangeObserver* observer);

}  // namespace dos::os
