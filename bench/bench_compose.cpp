/*
 * Makes repeatable message bodies of a wanted size and saves them with fixed lines around them.
 * MakeBodyLines and ComposedTextBytes both count the fixed lines that ComposeAndSave writes, so a
 * change to those lines must be made in all three.
 */
#include "bench/bench_compose.h"

#include "compose/version.h"

namespace bench {

namespace {

const std::string& PidLine() {
  static const std::string line = std::string("\x01PID: Ravenquill ") + compose::kVersionText;
  return line;
}

const std::string& TearLine() {
  static const std::string line = std::string("--- Ravenquill ") + compose::kVersionText;
  return line;
}

constexpr size_t kLineChars = 71;

}  // namespace

std::vector<std::string> MakeBodyLines(size_t text_bytes, uint32_t seed) {
  // The fixed lines: the PID kludge, an empty line, the tear line, an empty line.
  size_t fixed = PidLine().size() + 1 + 1 + TearLine().size() + 1 + 1;
  // The sizes are unsigned, so a target below the fixed part would wrap to a huge count without
  // this test.
  size_t body = text_bytes > fixed ? text_bytes - fixed : 0;
  // Rounds down to whole lines: 720 bytes left give 10 lines, and so do 791.
  size_t count = body / (kLineChars + 1);
  if (count == 0) count = 1;
  static const char kWords[] =
      "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,:";
  std::vector<std::string> lines;
  lines.reserve(count);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < count; ++i) {
    std::string line(kLineChars, ' ');
    for (char& c : line) {
      // Unsigned overflow wraps by definition, so a given seed yields the same text each time.
      state = state * 1103515245u + 12345u;
      // Uses the higher bits because the low bits of such a generator repeat quickly; the minus 1
      // keeps the terminating NUL out.
      c = kWords[(state >> 16) % (sizeof(kWords) - 1)];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

size_t ComposedTextBytes(const BenchMessage& message) {
  size_t bytes = PidLine().size() + 1 + 1 + TearLine().size() + 1 + 1;
  for (const std::string& line : message.body) bytes += line.size() + 1;
  return bytes;
}

uint16_t ComposeAndSave(msgbase::MessageBase& base, const BenchMessage& message) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetPrivateFlag(true);
  base.SetSenderName(message.sender);
  base.SetRecipientName(message.recipient);
  base.SetSubjectText(message.subject);
  base.PutKludge(PidLine());
  for (const std::string& line : message.body) base.PutLine(line);
  base.PutLine("");
  base.PutLine(TearLine());
  base.PutLine("");
  return base.SaveMessage();
}

}  // namespace bench
