// Fuzz target for the report reader: a RECEIPT file of any bytes, read line
// by line as the posting run reads it, with the caller line looked for in
// every line. Lines never hold a line end or Ctrl-Z, are at most 255
// characters, and the reading ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/report_posting.h"
#include "compose/report_reader.h"
#include "tests/fuzz/fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  fuzzing::ClearScratch();
  const std::string name = fuzzing::WriteScratchFile(
      "RECEIPT.1", std::string(reinterpret_cast<const char*>(data), size));
  compose::ReportReader reader;
  if (reader.Open(name) != 0) return 0;
  std::string line;
  bool got = true;
  for (size_t n = 0; got; ++n) {
    if (n > size + 1) {
      std::fprintf(stderr, "the reading does not end\n");
      std::abort();
    }
    if (reader.ReadLine(line, got) != 0) break;
    if (!got) break;
    if (line.size() > compose::kMaxReportLine ||
        line.find_first_of("\r\n\x1a") != std::string::npos) {
      std::fprintf(stderr, "a line of %zu characters with a line end or Ctrl-Z in it\n",
                   line.size());
      std::abort();
    }
    std::string caller = app::CallerNameIn(line);
    if (caller.size() > line.size()) std::abort();
  }
  reader.Close();
  return 0;
}
