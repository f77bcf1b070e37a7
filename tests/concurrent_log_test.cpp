// The first posting runs of a fresh installation, for different nodes at
// the same moment: every run starts (none stops because another one created
// the log an instant earlier), and the log holds every run's header and
// every status line whole; none overwrites another's.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/scale.h"
#include "tests/testkit/crlf_lines.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;

TEST(PostingConcurrency, FirstRunsAtOnceKeepEveryLogLine) {
  msgbase::RegisterAllFormats();
  const int nodes = reliability::Scaled(8, 24);
  testkit::TempDir dir;
  Installation install(dir.path(), 'J', 'S', true);
  std::vector<reliability::Launch> launches;
  for (int node = 1; node <= nodes; ++node) {
    std::string tag = "node " + std::to_string(node);
    install.WriteReport("RECEIPT." + std::to_string(node),
                        reliability::ReceiptReport("Caller " + std::to_string(node), tag));
    install.WriteReport("LASTCHG." + std::to_string(node), reliability::LastChargeReport(tag));
    launches.push_back(install.PostLaunch(node, "out-" + std::to_string(node) + ".txt"));
  }
  std::vector<int> statuses = reliability::RunTogether(launches);
  for (size_t i = 0; i < launches.size(); ++i) {
    EXPECT_EQ(statuses[i], 0) << "node " << i + 1 << ": "
                              << testkit::ReadHostFile(launches[i].output_file);
  }
  std::string log = testkit::ReadHostFile(testkit::FindHostFile(dir.path(), "RVQUIL.LOG"));
  static const std::regex line_form(
      R"(|--- Created by Ravenquill 1\.01 on \d\d/\d\d/\d\d \d\d:\d\d:\d\d|[:!] \d\d:\d\d:\d\d .*)");
  int headers = 0, finished = 0;
  for (const std::string& line : testkit::CrLfLines(log)) {
    EXPECT_TRUE(std::regex_match(line, line_form)) << "a broken log line: " << line;
    headers += line.rfind("--- Created by", 0) == 0;
    finished += line.size() > 11 && line.substr(11) == "Finished!";
  }
  EXPECT_EQ(headers, nodes) << log;
  EXPECT_EQ(finished, nodes) << log;
}

}  // namespace

}  // namespace rvquil_test
