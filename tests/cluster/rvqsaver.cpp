// rvqsaver: one writer of the save tests as a program of its own, so that a
// test can start it on another machine's mount and kill it at any moment.
//   rvqsaver AREAID WRITER COUNT keep|reopen RESULTS
// Saves messages 0 .. COUNT-1 of WRITER into the base (keeping it open, or
// opening it per message) and appends "<i> <status>" to RESULTS after each.
// Exit status 0 when every message was tried, 2 on bad arguments, 1 when
// the writer could not start or note an answer.
#include <cstdio>
#include <string>

#include "msgbase/all_formats.h"
#include "tests/reliability/savers.h"

namespace cluster {

namespace {

bool ReadCount(const char* text, int& value) {
  std::string s = text;
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoi(s);
  return true;
}

}  // namespace

}  // namespace cluster

int main(int argc, char** argv) {
  int writer = 0, count = 0;
  const std::string mode = argc == 6 ? argv[4] : "";
  if (argc != 6 || !cluster::ReadCount(argv[2], writer) || !cluster::ReadCount(argv[3], count) ||
      (mode != "keep" && mode != "reopen")) {
    std::fprintf(stderr, "usage: rvqsaver AREAID WRITER COUNT keep|reopen RESULTS\n");
    return 2;
  }
  msgbase::RegisterAllFormats();
  return reliability::RunSaver(argv[1], writer, count, mode == "keep", argv[5]) ? 0 : 1;
}
