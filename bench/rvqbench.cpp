// rvqbench: runs the message-base operations by themselves, for timing side
// by side with other programs.
//   rvqbench save AREAID N [--size BYTES]  N messages composed as the posting
//                                          run composes one (about 1024 bytes)
//   rvqbench read AREAID                   every message, header and lines
//   rvqbench scan AREAID NAME              the mail scan for NAME
//   rvqbench post ROOT                     one posting run in ROOT (a layout
//                                          prepared by the benchmarks)
// Prints the count, the seconds and the messages per second; exits 1 on a
// failed save or open, 2 on a bad command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_bases.h"
#include "bench/bench_compose.h"
#include "bench/bench_walk.h"
#include "bench/peak_memory.h"
#include "bench/posting_setup.h"
#include "platform/file_faults.h"

using msgbase::BaseHandle;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: rvqbench save AREAID N [--size BYTES]\n"
               "       rvqbench read AREAID\n"
               "       rvqbench scan AREAID NAME\n"
               "       rvqbench post ROOT\n");
  return 2;
}

bool ParseCount(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= 0;
}

bool Open(const std::string& area_id, BaseHandle& base) {
  std::string why;
  if (OpenBenchBase(area_id, base, &why)) return true;
  std::fprintf(stderr, "rvqbench: cannot open %s: %s\n", area_id.c_str(), why.c_str());
  return false;
}

void PrintRate(const char* what, int64_t count, double seconds) {
  std::printf("%s: %lld messages in %.3f s, %.0f per second\n", what, static_cast<long long>(count),
              seconds, seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
}

int Save(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 4) return Usage();
  long count = 0, size = 1024;
  if (!ParseCount(args[1], count)) return Usage();
  if (args.size() == 4 && (args[2] != "--size" || !ParseCount(args[3], size))) return Usage();
  BaseHandle base;
  if (!Open(args[0], base)) return 1;
  BenchMessage message;
  message.body = MakeBodyLines(static_cast<size_t>(size));
  dos::ResetFileCallStats();
  Clock::time_point start = Clock::now();
  long saved = 0;
  uint16_t code = 0;
  while (saved < count && (code = ComposeAndSave(*base, message)) == 0) ++saved;
  double seconds = SecondsSince(start);
  dos::FileCallStats stats = dos::CurrentFileCallStats();
  PrintRate("save", saved, seconds);
  if (saved > 0) {
    std::printf("per save: %.1f system calls, %.0f bytes written, %.0f bytes read\n",
                static_cast<double>(stats.calls) / static_cast<double>(saved),
                static_cast<double>(stats.bytes_written) / static_cast<double>(saved),
                static_cast<double>(stats.bytes_read) / static_cast<double>(saved));
  }
  bool closed = CloseBenchBase(base);
  if (saved < count) {
    std::fprintf(stderr, "rvqbench: save %ld answered %u\n", saved + 1, code);
    return 1;
  }
  return closed ? 0 : 1;
}

int Read(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  BaseHandle base;
  if (!Open(args[0], base)) return 1;
  Clock::time_point start = Clock::now();
  WalkResult walk = ReadEveryMessage(*base);
  double seconds = SecondsSince(start);
  PrintRate("read", walk.messages, seconds);
  std::printf("text: %llu bytes, %.1f MB/s\n", static_cast<unsigned long long>(walk.text_bytes),
              seconds > 0 ? static_cast<double>(walk.text_bytes) / seconds / 1e6 : 0.0);
  CloseBenchBase(base);
  return 0;
}

int Scan(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage();
  BaseHandle base;
  if (!Open(args[0], base)) return 1;
  int64_t messages = base->CountMessages();
  Clock::time_point start = Clock::now();
  int64_t hits = MailScan(*base, args[1]);
  double seconds = SecondsSince(start);
  PrintRate("scan", messages, seconds);
  std::printf("hits: %lld\n", static_cast<long long>(hits));
  CloseBenchBase(base);
  return 0;
}

// One posting run in a prepared layout; the figures in one line for the
// benchmarks to read.
int Post(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  EnsureFormats();
  PostingLayout layout = MakePostingLayout(args[0]);
  int64_t start_kb = PeakResidentKb();
  Clock::time_point start = Clock::now();
  std::string failure;
  int status = RunPosting(layout, &failure);
  double seconds = SecondsSince(start);
  std::printf("post: status=%d seconds=%.6f peak_kb=%lld start_kb=%lld\n", status, seconds,
              static_cast<long long>(PeakResidentKb()), static_cast<long long>(start_kb));
  if (!failure.empty()) std::fprintf(stderr, "rvqbench: %s\n", failure.c_str());
  return status == 0 ? 0 : 1;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  if (argc < 2) return bench::Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "save") return bench::Save(args);
  if (command == "read") return bench::Read(args);
  if (command == "scan") return bench::Scan(args);
  if (command == "post") return bench::Post(args);
  return bench::Usage();
}
