// The lines of a log written as DOS text: each ends in CR LF.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testkit {

// The lines without their CR LF. The log is written a whole line at a time,
// so text after the last CR LF fails the test and is left out.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the log ends in the middle of a line";
  return lines;
}

}  // namespace testkit
