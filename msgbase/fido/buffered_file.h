// Byte-exact random access to one file at a time through a single window of
// memory with write-back: the window reaches the disk only when it has to move
// to another part of the file or when the file is closed, so a file shorter
// than the window is written in one block and read in one block.
//
// The ten operations call one another only through the virtual table, so a
// derived class that replaces one changes the behaviour of all of them; a
// write that stays inside the window only copies its bytes there.
// Failures are false results; LastCode() tells the code of the step that
// failed. A failed write-out keeps the window's bytes for a later attempt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/binary_file.h"

namespace msgbase {

class BufferedFile {
 public:
  // nullptr when the window cannot be had.
  static std::unique_ptr<BufferedFile> Make(uint16_t window_size);

  // ReleaseBuffered: closes the file if it is still open (a window that
  // cannot be written out then is dropped: nothing can keep it any longer)
  // and frees the window.
  virtual ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Opens name with the DOS access byte mode (0x42 read/write, 0x40 read,
  // both deny none), creating it empty when it does not exist. An open file
  // is closed first; when that close fails, so does the open. A file opened
  // for reading only refuses every write.
  virtual bool OpenBuffered(const std::string& name, uint8_t mode);
  // Opens the existing file name with the DOS access byte mode, making none,
  // and (unless it is opened for writing only) loads the window from the
  // start of the file. When that read stops short of the window it has met
  // the end of the file, which gives the length without asking for it: a
  // file shorter than the window costs the open and one read. False
  // (nothing open; LastCode() tells) when the file is missing or will not
  // open. A first read that fails leaves the file open with an empty
  // window; the next read tries again.
  bool OpenExistingBuffered(const std::string& name, uint8_t mode);
  // Makes a new empty file under a fresh name in directory (create-unique)
  // and keeps it open for reading and writing: the file and the state that
  // OpenBuffered with 0x42 gives for a name that did not exist, in one
  // system call. full_name receives the name (the directory text as given,
  // a separator where it lacks one, the new name). An open file is closed
  // first. False, with no file left behind and full_name empty, when no such
  // file can be made; LastCode() tells why. Nobody else knows the name, so
  // a window moved to the end of the file is not looked for on disk.
  bool CreateUniqueBuffered(const std::string& directory, std::string& full_name);
  // The same for an unnamed file in directory (dos::CreateUnnamedFile): no
  // other process sees it until LinkBuffered names it, and closed unnamed
  // it is gone. False, with nothing open, when none can be made; LastCode()
  // tells why, 1 where the file system offers no unnamed files.
  bool CreateUnnamedBuffered(const std::string& directory);
  // Writes out the window, gives the unnamed file the name, never
  // replacing (dos::LinkUnnamedFile), and closes it. 0 when it has the name
  // and is closed; a close that fails takes the name back and is the answer,
  // as the bytes may not all be there. 5 when the name exists: the file
  // stays open and unnamed, for another name. Otherwise the code of the
  // write-out or the link, the file still open and unnamed.
  uint16_t LinkBuffered(const std::string& name);
  // Writes out the window and closes. False (the file stays open, window
  // kept) when either fails, and when nothing is open.
  virtual bool CloseBuffered();
  // Reads up to count bytes at the position; at or past the end of the file
  // fewer (possibly none) with true.
  virtual bool ReadBuffered(void* buffer, uint16_t count, uint16_t& got);
  // Writes count bytes at the position (no seek first).
  virtual bool WriteBuffered(const void* buffer, uint16_t count);
  // Makes p the position; moving the window writes out a changed one first,
  // and when that fails the window and the position stay as they were.
  virtual bool SeekBuffered(int32_t p);
  virtual bool FlushWindow();
  virtual bool LoadWindow();
  // The size of the open file on disk now; 0 when nothing is open.
  virtual int32_t BufferedLength();
  virtual int32_t BufferedPosition();

  bool IsOpen() const { return open_; }
  // The length of the file as this object knows it: its size when it was
  // opened, raised by what was written out beyond it since.
  int32_t KnownLength() const { return end_mark_; }
  // False when the window could not be had (Make then answers nullptr).
  bool HasWindow() const { return window_ != nullptr; }
  // Code of the last step that failed (0 when none has since the last open).
  uint16_t LastCode() const { return last_code_; }

 protected:
  // For derived classes: check HasWindow() before use.
  explicit BufferedFile(uint16_t window_size);

 private:
  // Creates the missing file name and keeps it open (see the .cpp).
  bool CreateKeptOpen(const std::string& name, bool& created);
  // The state after an open with mode: open or not, an empty window at the
  // start.
  void StartAt(bool opened, uint8_t mode);
  // Raises the window count to new_count, zeroing the bytes it newly covers.
  void CoverWindowTo(int32_t new_count);
  // A write that lies inside the window and leaves it where it is, copied
  // in place; false, with nothing done, for any other write.
  bool WriteInsideWindow(const uint8_t* in, uint16_t count);

  support::BinaryFile file_;
  std::unique_ptr<uint8_t[]> window_;
  int32_t window_start_ = 0;
  int32_t window_size_ = 0;
  uint16_t window_count_ = 0;
  int32_t end_mark_ = 0;
  bool changed_ = false;
  bool open_ = false;
  int32_t position_ = 0;
  bool writable_ = false;
  // Made by CreateUniqueBuffered: no other process knows the name, so the
  // file is as long as this object made it.
  bool sole_writer_ = false;
  uint16_t last_code_ = 0;
};

}  // namespace msgbase
