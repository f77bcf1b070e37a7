// Prints the whole benchmark run as one table when it ends: time per
// operation, operations per second, system calls and bytes per operation,
// each save's ratio to its floor and to the save into an empty base, MB/s,
// peak memory, and which targets a row misses. Repeated benchmarks show
// their median.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  struct Row {
    std::string name;
    std::string error;
    double seconds = 0;  // per iteration
    std::map<std::string, double> counters;
    double Counter(const std::string& key) const {
      auto found = counters.find(key);
      return found == counters.end() ? -1 : found->second;
    }
  };

 private:
  std::vector<Row> rows_;
};
