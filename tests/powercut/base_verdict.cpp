/*
 * Judges one message base after a power cut and gathers what is wrong with it as lines of text.
 * JudgeBase reads the base in-process, compares it with the messages known from before the cut and
 * with the allowed texts, then has the on-disk check and the rvqmsg program look at the same base.
 * Findings pile up in one damage list rather than ending the judgement, except that a base that
 * cannot be opened is judged on that alone. The helpers above it run rvqmsg and shorten its output
 * and message texts to fit a finding.
 */
#include "tests/powercut/base_verdict.h"

#include <algorithm>

#include "tests/reliability/program_runs.h"
#include "tests/testkit/temp_dir.h"

namespace powercut {

namespace {

struct ToolRun {
  int status = 0;
  std::string output;  // standard output and error together
};

// Output goes through the base's single scratch file and is read back once the program has ended,
// so two runs on the same base must not overlap.
ToolRun RunRvqmsg(const BaseUnderTest& base, const std::vector<std::string>& args) {
  reliability::Launch l;
  l.program = base.rvqmsg;
  l.args = args;
  l.output_file = base.scratch;
  ToolRun run;
  run.status = reliability::WaitProgram(reliability::StartProgram(l));
  run.output = testkit::ReadHostFile(base.scratch);
  return run;
}

// The first bytes of a text, control bytes shown as escapes.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 60)) {
    static const char kHex[] = "0123456789abcdef";
    // Unsigned, so that a byte such as 0xe9 indexes the table with 14 and 9 and shows as \xe9; a
    // negative char would index outside it.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      out += c;
    } else {
      out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    }
  }
  return out;
}

// Joins the lines with bars: "a\nb\n" gives "a | b", the final newline adding no empty piece.
std::string FirstLines(const std::string& text, size_t count = 4) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i < count && start < text.size(); ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += (i ? " | " : "") + text.substr(start, end - start);
    start = end + 1;
  }
  return out;
}

}  // namespace

bool SameMessage(const reliability::StoredMessage& a, const reliability::StoredMessage& b) {
  return a.number == b.number && a.sender == b.sender && a.recipient == b.recipient &&
         a.subject == b.subject && a.text == b.text;
}

BaseVerdict JudgeBase(const BaseUnderTest& base,
                      const std::vector<reliability::StoredMessage>& before,
                      const std::set<std::string>& texts, bool must_exist) {
  BaseVerdict v;
  v.reading = reliability::ReadWholeBase(base.letter, base.path);
  if (v.reading.open_status != 0) {
    // A base that does not open is acceptable only if the caller does not require it and no
    // message was in it before the cut.
    if (must_exist || !before.empty()) {
      v.damage.push_back("cannot be opened (status " + std::to_string(v.reading.open_status) + ")");
    }
    return v;
  }
  for (const std::string& e : v.reading.errors) v.damage.push_back("read: " + e);
  std::set<int32_t> old_numbers;
  for (const reliability::StoredMessage& old : before) {
    old_numbers.insert(old.number);
    const bool kept = std::any_of(v.reading.messages.begin(), v.reading.messages.end(),
                                  [&](const auto& m) { return SameMessage(m, old); });
    if (!kept) {
      v.damage.push_back("message " + std::to_string(old.number) +
                         ", on the disk before the cut, is gone or changed");
    }
  }
  for (const reliability::StoredMessage& m : v.reading.messages) {
    // Old messages pass through here too, so texts must hold theirs as well as the new ones.
    if (texts.count(m.text) == 0) {
      v.damage.push_back("message " + std::to_string(m.number) +
                         " is no report's whole text: " + Shown(m.text));
    }
  }
  for (const std::string& finding :
       reliability::CheckBaseOnDisk(base.letter, base.path, {true, true})) {
    v.damage.push_back("on disk: " + finding);
  }
  const std::string area = std::string(1, base.letter) + base.path;
  if (ToolRun check = RunRvqmsg(base, {"check", area}); check.status != 0) {
    v.damage.push_back("rvqmsg check: status " + std::to_string(check.status) + ": " +
                       FirstLines(check.output));
  }
  ToolRun list = RunRvqmsg(base, {"list", "--json-lines", area});
  // Counts newlines, as the listing has one line per message.
  const auto listed = std::count(list.output.begin(), list.output.end(), '\n');
  if (list.status != 0 || static_cast<size_t>(listed) != v.reading.messages.size()) {
    v.damage.push_back("rvqmsg list: status " + std::to_string(list.status) + ", " +
                       std::to_string(listed) + " lines for " +
                       std::to_string(v.reading.messages.size()) +
                       " messages: " + FirstLines(list.output));
  }
  // Every message is read by list; show reads the new ones and the newest old one whole.
  for (const reliability::StoredMessage& m : v.reading.messages) {
    // Takes the last element of before as the newest. With 1, 2, 3 before and 1 to 4 now, show
    // runs for 3 and 4.
    const bool newest_old = !before.empty() && m.number == before.back().number;
    if (old_numbers.count(m.number) && !newest_old) continue;
    if (ToolRun show = RunRvqmsg(base, {"show", area, std::to_string(m.number)});
        show.status != 0) {
      v.damage.push_back("rvqmsg show " + std::to_string(m.number) + ": status " +
                         std::to_string(show.status) + ": " + FirstLines(show.output));
    }
  }
  return v;
}

}  // namespace powercut
