#include "bench/table_reporter.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace bench {

namespace {

// "save/JAM/10000/1KB" -> {"save", "JAM", "10000", "1KB"}.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  std::stringstream in(name);
  std::string part;
  while (std::getline(in, part, '/')) parts.push_back(part);
  return parts;
}

// Undoes Parts, so that a name with one part exchanged can be looked up among the rows.
std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "/") + part;
  return text;
}

// Picks the unit by size: 0.00042 gives "420.0 us", 0.0042 gives "4.20 ms" and 4.2 gives "4.20 s".
std::string Duration(double seconds) {
  char text[32];
  if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  } else if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

// Empty for a figure the row lacks.
std::string Number(std::optional<double> value, const char* format = "%.0f") {
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string Bytes(std::optional<double> value) {
  if (!value) return "";
  char text[32];
  if (*value < 10000) {
    std::snprintf(text, sizeof text, "%.0f", *value);
  } else {
    std::snprintf(text, sizeof text, "%.0fK", *value / 1024);
  }
  return text;
}

// The ratio of two times; none when the second is not there.
std::optional<double> Ratio(double seconds, const TableReporter::Row* other) {
  if (other == nullptr || other->seconds <= 0) return std::nullopt;
  return seconds / other->seconds;
}

// The limits of the targets. size is "1KB" or "30KB".
double CallLimit(const std::string& format, const std::string& size) {
  if (format == "JAM") return 12;
  if (format == "MSG") return size == "1KB" ? 8 : 16;
  return 24;  // Squish
}
double GrowthLimit(const std::string& format) { return format == "Squish" ? 2.0 : 1.2; }
// A save's time over its floor's: the 1 KB saves of JAM and *.MSG (against
// its unnamed-file floor) within 1.2x, Squish's within 1.3x; the others
// within 2x.
double FloorLimit(const std::string& format, const std::string& size) {
  if (size != "1KB") return 2.0;
  if (format == "JAM" || format == "MSG") return 1.2;
  return format == "Squish" ? 1.3 : 2.0;
}
// Reading: JAM's 1 KB messages at 150 MB/s, the others at 100.
double ReadMbLimit(const std::string& format, const std::string& size) {
  return size == "1KB" && format == "JAM" ? 150 : 100;
}
constexpr double kPeakKbLimit = 8 * 1024;
constexpr double kExistsCallLimit = 4;
// Opening a *.MSG base of 10000 files: the directory is read, no entry of it
// asked about (the reads come to about one call per 1000 entries).
constexpr double kOpenCallLimit = 100;
// The posting run into two *.MSG bases of 10000 files each.
constexpr double kMsgPostMsLimit = 5;
// The syncs of a whole posting run (both reports, the log), any format.
constexpr double kPostSyncLimit = 12;

}  // namespace

// Progress goes to stderr here and in ReportRuns, which leaves stdout to the table. The library
// runs the benchmarks only if this answers true.
bool TableReporter::ReportContext(const Context& context) {
  std::fprintf(stderr, "%d CPUs at %.0f MHz; build type %s\n", context.cpu_info.num_cpus,
               context.cpu_info.cycles_per_second / 1e6, context.executable_name);
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Mean, deviation and other aggregates are dropped; runs without repetitions are not
    // aggregates and pass.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    Row row;
    // The function name leaves out the iteration and repetition suffixes the library adds to the
    // full name, which would defeat the lookups in Finalize.
    row.name = run.run_name.function_name;
    if (run.error_occurred) row.error = run.error_message;
    if (run.iterations > 0) {
      // The accumulated time covers all iterations: 0.2 s over 400 gives 0.0005 s per operation.
      row.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    for (const auto& [key, counter] : run.counters) row.counters[key] = counter.value;
    rows_.push_back(row);
    std::fprintf(stderr, "  done %s\n", row.name.c_str());
  }
}

void TableReporter::Finalize() {
  auto find = [&](const std::string& name) -> const Row* {
    for (const Row& row : rows_) {
      if (row.name == name && row.error.empty()) return &row;
    }
    return nullptr;
  };
  int met = 0;
  std::printf("%-26s %10s %9s %7s %8s %8s %7s %7s %8s  %s\n", "benchmark", "per op", "ops/s",
              "calls", "written", "read", "x floor", "x empty", "MB/s", "notes / targets missed");
  std::printf("%s\n", std::string(128, '-').c_str());
  for (const Row& row : rows_) {
    std::vector<std::string> parts = Parts(row.name);
    std::string kind = parts.empty() ? "" : parts[0];
    std::string format = parts.size() > 1 ? parts[1] : "";
    if (kind == "pair" && row.error.empty()) continue;  // shown as its save's x floor
    if (!row.error.empty()) {
      std::printf("%-26s ERROR: %s\n", row.name.c_str(), row.error.c_str());
      ++failed_rows_;
      continue;
    }
    std::string notes;
    auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : "; ") + text; };
    // A target is judged on its figure; without one it is missed, so that
    // a benchmark that stopped giving a figure cannot pass for one within
    // the limit.
    auto target = [&](std::optional<double> figure, const std::string& what, auto holds) {
      if (figure && holds(*figure)) {
        ++met;
        return;
      }
      ++missed_;
      if (!figure) ++lacking_;
      note("MISSED " + what + (figure ? "" : " (no figure)"));
    };
    auto at_most = [&](std::optional<double> figure, double limit, const std::string& what) {
      target(figure, what, [limit](double value) { return value <= limit; });
    };
    std::optional<double> per_second = row.Counter("items_per_second");
    std::optional<double> mb = row.Counter("bytes_per_second");
    if (mb) *mb /= 1e6;
    std::optional<double> calls = row.Counter("calls");
    std::string floor_ratio, empty_ratio;
    if (kind == "save" && parts.size() == 4) {
      std::vector<std::string> floor_parts = parts;
      // The ratio of the rounds run in turn with the floor, which a busy
      // moment of the machine moves far less than the ratio of two medians
      // measured one after the other (that one when there are no rounds).
      floor_parts[0] = "pair";
      const Row* pair = find(Join(floor_parts));
      floor_parts[0] = "floor";
      std::optional<double> against_floor =
          pair != nullptr ? pair->Counter("x_floor") : std::nullopt;
      if (!against_floor || *against_floor <= 0) {
        against_floor = Ratio(row.seconds, find(Join(floor_parts)));
      }
      floor_ratio = Number(against_floor, "%.2f");
      const double limit = FloorLimit(format, parts[3]);
      at_most(against_floor, limit, "<= " + Number(limit, "%.1f") + "x floor");
      floor_parts[0] = "floor-lookups";
      if (std::optional<double> lookups = Ratio(row.seconds, find(Join(floor_parts)))) {
        note(Number(lookups, "%.2f") + "x the floor with the rules' lookups");
      }
      if (parts[2] != "0") {
        std::vector<std::string> empty_parts = parts;
        empty_parts[2] = "0";
        std::optional<double> growth = Ratio(row.seconds, find(Join(empty_parts)));
        empty_ratio = Number(growth, "%.2f");
        if (parts[2] == "10000") {
          at_most(growth, GrowthLimit(format),
                  "<= " + Number(GrowthLimit(format), "%.1f") + "x empty base");
        }
      }
      double limit_calls = CallLimit(format, parts[3]);
      at_most(calls, limit_calls, "<= " + Number(limit_calls) + " calls");
    } else if ((kind == "floor" || kind == "floor-lookups") && parts.size() == 4) {
      if (parts[2] != "0") {
        std::vector<std::string> empty_parts = parts;
        empty_parts[2] = "0";
        empty_ratio = Number(Ratio(row.seconds, find(Join(empty_parts))), "%.2f");
      }
    } else if (kind == "read") {
      const double limit = parts.size() == 4 ? ReadMbLimit(format, parts[3]) : 100;
      target(mb, ">= " + Number(limit) + " MB/s", [limit](double value) { return value >= limit; });
      note(Number(row.Counter("calls_per_msg"), "%.1f") + " calls/message");
    } else if (kind == "scan") {
      note(Number(row.Counter("hits")) + " hits in " + parts[2] + " messages");
    } else if (kind == "exists-miss") {
      at_most(calls, kExistsCallLimit, "<= " + Number(kExistsCallLimit) + " calls");
    } else if (kind == "open") {
      at_most(calls, kOpenCallLimit, "<= " + Number(kOpenCallLimit) + " calls");
      floor_ratio = Number(Ratio(row.seconds, find("readdir/" + format + "/" + parts[2])), "%.2f");
    } else if (kind == "readdir") {
      note("the bare directory read: the floor of open/" + format);
    } else if (kind == "post-nosync") {
      note(Number(row.Counter("syncs")) + " syncs: the run without its barriers");
    } else if (kind == "post") {
      at_most(row.Counter("syncs"), kPostSyncLimit, "<= " + Number(kPostSyncLimit) + " syncs");
      note(Number(row.Counter("syncs")) + " syncs");
      if (const Row* bare = find("post-nosync/" + format + "/10000"); bare && bare->seconds > 0) {
        note("barriers " + Duration(row.seconds - bare->seconds) + ", " +
             Number(row.seconds / bare->seconds, "%.2f") + "x the run without");
      }
      std::optional<double> peak = row.Counter("peak_kb");
      note("peak " + Number(peak) + " KB (process at start " + Number(row.Counter("start_kb")) +
           " KB)");
      target(peak, "< 8 MB peak", [](double kb) { return kb > 0 && kb < kPeakKbLimit; });
      if (format == "MSG") {
        target(row.seconds * 1e3, "< " + Number(kMsgPostMsLimit) + " ms",
               [](double ms) { return ms < kMsgPostMsLimit; });
        if (const Row* read = find("readdir/MSG/10000"); read && read->seconds > 0) {
          note("2 directory reads " + Duration(2 * read->seconds));
        }
      }
      std::string floor_name = "floor/" + format + "/10000/1KB";
      if (const Row* floor = find(floor_name); floor && floor->seconds > 0) {
        floor_ratio = Number(row.seconds / (2 * floor->seconds), "%.1f");
        note("2 floors " + Duration(2 * floor->seconds));
      }
    }
    std::printf("%-26s %10s %9s %7s %8s %8s %7s %7s %8s  %s\n", row.name.c_str(),
                Duration(row.seconds).c_str(), Number(per_second).c_str(),
                Number(calls, "%.1f").c_str(), Bytes(row.Counter("written")).c_str(),
                Bytes(row.Counter("read")).c_str(), floor_ratio.c_str(), empty_ratio.c_str(),
                Number(mb, "%.1f").c_str(), notes.c_str());
  }
  std::printf("%s\n", std::string(128, '-').c_str());
  if (brief_) {
    std::printf("brief run, one operation per benchmark: its times measure nothing\n");
  }
  std::printf("targets: %d met, %d missed", met, missed_);
  if (lacking_ > 0) std::printf(", %d of them without a figure", lacking_);
  if (failed_rows_ > 0) std::printf("; %d rows failed", failed_rows_);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
