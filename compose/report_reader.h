// Reads a report the credit-card door left, as a DOS text file, line by
// line: a line ends at CR LF, at a lone CR, or at a lone LF (the way Linux
// programs write text); Ctrl-Z (26) ends the file wherever it stands; a line
// longer than 255 characters comes as several, the first 255 characters,
// then the next 255, and so on, so that no byte of it is lost. Every other
// byte, NUL included, is part of its line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace compose {

constexpr size_t kMaxReportLine = 255;

class ReportReader {
 public:
  ReportReader() = default;
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;
  ~ReportReader();  // closes the file if still open

  // Opens the existing file for reading; the DOS code on failure.
  uint16_t Open(const std::string& name);
  // The same for a file that must be a plain file (dos::OpenPlainFile): a
  // FIFO, a device or a directory is refused at once with 5.
  uint16_t OpenPlain(const std::string& name);
  // The next line into line; got is false (and line empty) at the end of the
  // file. A nonzero answer is a read error, after which nothing more is read.
  uint16_t ReadLine(std::string& line, bool& got);
  // Closes the file; harmless when it is not open.
  void Close();
  bool is_open() const { return handle_ != dos::kNoHandle; }

 private:
  // The next byte without taking it; false at the end of the file or after
  // an error (error_ says which).
  bool Peek(uint8_t& byte);
  void Reset();

  dos::Handle handle_ = dos::kNoHandle;
  uint8_t buffer_[4096] = {};
  uint32_t filled_ = 0;
  uint32_t next_ = 0;
  bool at_end_ = false;
  uint16_t error_ = 0;
};

}  // namespace compose
