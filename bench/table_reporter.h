// Prints the whole benchmark run as one table when it ends: time per
// operation, operations per second, system calls and bytes per operation,
// each save's ratio to its floor and to the save into an empty base, MB/s,
// peak memory, and which targets a row misses. Repeated benchmarks show
// their median. A target whose figure a row lacks is missed, as is every
// row that failed.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  // brief: a run of one operation per benchmark (rvq_benchmarks --brief),
  // whose figures measure nothing; it holds when every row ran and gave
  // the figures its targets are judged on, whatever their values.
  explicit TableReporter(bool brief) : brief_(brief) {}
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // After Finalize: every row ran and, in a measuring run, met its targets.
  bool Held() const { return failed_rows_ == 0 && lacking_ == 0 && (brief_ || missed_ == 0); }

  struct Row {
    std::string name;
    std::string error;
    double seconds = 0;  // per iteration
    std::map<std::string, double> counters;
    // The figure, if the benchmark gave one: below zero is how a
    // benchmark says it has none.
    std::optional<double> Counter(const std::string& key) const {
      auto found = counters.find(key);
      if (found == counters.end() || found->second < 0) return std::nullopt;
      return found->second;
    }
  };

 private:
  bool brief_;
  std::vector<Row> rows_;
  int missed_ = 0;
  int lacking_ = 0;  // of the targets missed, those without their figure
  int failed_rows_ = 0;
};

}  // namespace bench
