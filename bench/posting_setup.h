// An in-process posting run for benchmarks: a program directory whose
// RVQUIL.DAT names a report directory and a user and a sysop base of one
// format, the two reports of node 1, and the run itself through the app
// library's entry point with the closing pause made instant.
#pragma once

#include <string>

namespace bench {

struct PostingLayout {
  std::string root;         // holds everything below
  std::string program_dir;  // root/prog/: RVQUIL.DAT and RVQUIL.LOG
  std::string report_dir;   // root/door/
  std::string user_dir;     // root/users/: the user base (file BENCH)
  std::string sysop_dir;    // root/sysop/: the sysop base (file BENCH)
};

// Paths below root (made absolute); creates the four directories.
PostingLayout MakePostingLayout(const std::string& root);
// RVQUIL.DAT for bases of the type letter F, J or S; false when it cannot be
// written.
bool WritePostingConfig(const PostingLayout& layout, char letter);
// RECEIPT.1 (with its CALLER line) and LASTCHG.1, about text_bytes each.
bool WriteReports(const PostingLayout& layout, size_t text_bytes);
// One posting run for node 1, headless, instant closing pause; answers the
// exit status (failure receives the program's failure line, if any).
int RunPosting(const PostingLayout& layout, std::string* failure = nullptr);

}  // namespace bench
