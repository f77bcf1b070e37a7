/*
 * Produces numbered messages from several writers and checks a base against what their saves
 * answered. RunSaver builds each message with MessageOfSaver, saves it and appends the answer to a
 * results file, which ReadSaverAnswers loads again. JudgeSaves rebuilds the same messages from the
 * writer and index found in each subject, so no copy of what was sent has to be kept. It goes
 * through the base first, counting known messages, and then through the answers, comparing each
 * with its count.
 */
#include "tests/reliability/savers.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "msgbase/opener.h"
#include "tests/testkit/temp_dir.h"

namespace reliability {

// Everything must follow from the two numbers alone, as the judge rebuilds the message in another
// process. Writer 2, message 3 has 1 + 65 % 9 = 3 lines, the first filled with 47 times 'a', the
// second with 52 times 'b'. Every fortieth message, from index 39 on, has 60 lines.
SaverMessage MessageOfSaver(int writer, int index) {
  const int p = writer, i = index;
  SaverMessage m;
  m.sender = "Writer " + std::to_string(p);
  m.recipient = "Reader " + std::to_string(i % 7);
  m.subject = "Msg " + std::to_string(p) + "-" + std::to_string(i);
  int count = i % 40 == 39 ? 60 : 1 + (p * 31 + i) % 9;
  const std::string writer_text = std::to_string(p), message_text = std::to_string(i);
  for (int k = 0; k < count; ++k) {
    // Built in steps: one long concatenation draws a false -Wrestrict from GCC 12.
    std::string line = "p" + writer_text + " m" + message_text + " l";
    line += std::to_string(k);
    line += std::string(static_cast<size_t>((p * 13 + i * 7 + k * 5) % 90),
                        static_cast<char>('a' + k % 26));
    m.lines.push_back(line);
  }
  return m;
}

uint16_t SaveSaverMessage(msgbase::MessageBase& base, const SaverMessage& m) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetSenderName(m.sender);
  base.SetRecipientName(m.recipient);
  base.SetSubjectText(m.subject);
  base.PutKludge(kSaverKludge);
  for (const std::string& line : m.lines) base.PutLine(line);
  return base.SaveMessage();
}

bool RunSaver(const std::string& area, int writer, int count, bool keep_open,
              const std::string& results, const std::function<bool()>& ready) {
  std::ofstream out(results, std::ios::binary | std::ios::app);
  if (!out) return false;
  msgbase::BaseHandle base;
  // The base is opened before ready is called, so a writer that keeps it open already holds it
  // when the start signal comes.
  if (keep_open && !msgbase::OpenArea(base, area)) return false;
  if (ready && !ready()) return false;
  for (int i = 0; i < count; ++i) {
    // This stays the noted answer when the open fails; the writer goes on with the next message
    // instead of stopping.
    uint16_t status = kSaverNotOpened;
    if (keep_open || msgbase::OpenArea(base, area)) {
      status = SaveSaverMessage(*base, MessageOfSaver(writer, i));
      if (!keep_open) msgbase::CloseArea(base);
    }
    // Flushed line by line: a kill after this leaves the answer noted.
    out << i << " " << status << "\n" << std::flush;
    if (!out) return false;
  }
  if (keep_open) msgbase::CloseArea(base);
  return true;
}

// in_flight stays -1, because the file cannot show which save was cut off; a caller that killed
// the writer has to set it before judging. A missing or empty file gives no answers.
SaverAnswers ReadSaverAnswers(const std::string& results) {
  SaverAnswers answers;
  std::istringstream in(testkit::ReadHostFile(results));
  int i = 0;
  unsigned status = 0;
  while (in >> i >> status) answers.answered[i] = static_cast<uint16_t>(status);
  return answers;
}

SaveJudgement JudgeSaves(const BaseReading& reading, const std::map<int, SaverAnswers>& writers) {
  SaveJudgement j;
  auto note = [&](const std::string& finding) {
    // Only the first 20 findings are kept, while the counters go on over all answers.
    if (j.findings.size() < 20) j.findings.push_back(finding);
  };
  // Nothing can be compared with an unreadable base, so saved and refused stay empty too.
  if (!reading.ok()) {
    note("the base cannot be read: open " + std::to_string(reading.open_status) + "\n" +
         JoinLines(reading.errors));
    return j;
  }
  std::map<std::pair<int, int>, int> seen;  // (writer, index) -> times in the base
  for (const StoredMessage& m : reading.messages) {
    int p = 0, i = 0;
    char end = 0;
    const std::string at = "message " + std::to_string(m.number) + " '" + m.subject + "'";
    // The trailing %c catches leftovers: "Msg 2-3" converts two fields and passes, "Msg 2-3x"
    // converts three and is rejected.
    if (std::sscanf(m.subject.c_str(), "Msg %d-%d%c", &p, &i, &end) != 2 || !writers.count(p)) {
      note(at + " belongs to no writer");
      continue;
    }
    const SaverAnswers& w = writers.at(p);
    if (!w.answered.count(i) && w.in_flight != i) {
      note(at + " was never saved");
      continue;
    }
    // Counted by writer and index even if the header or text turns out wrong, so a damaged message
    // is reported as such and not also as missing.
    ++seen[{p, i}];
    const SaverMessage expected = MessageOfSaver(p, i);
    if (m.sender != expected.sender || m.recipient != expected.recipient) {
      note(at + " is from '" + m.sender + "' to '" + m.recipient + "'");
    }
    if (m.text != ComposedText(kSaverKludge, expected.lines)) note(at + " has another text");
  }
  for (const auto& [p, w] : writers) {
    for (const auto& [i, status] : w.answered) {
      const std::string what = MessageOfSaver(p, i).subject;
      const int n = seen.count({p, i}) ? seen[{p, i}] : 0;
      if (status == 0) {
        ++j.saved;
        if (n != 1) note(what + " answered 0 and is there " + std::to_string(n) + " times");
      } else {
        ++j.refused[status];
        if (n != 0) {
          note(what + " answered " + std::to_string(status) + " and is there " + std::to_string(n) +
               " times");
        }
      }
    }
    // If an answer for the in-flight message was noted after all, the loop above has judged it by
    // that answer. Otherwise zero or one copy is accepted, and only more than one is a finding.
    if (w.in_flight >= 0 && !w.answered.count(w.in_flight)) {
      const int n = seen.count({p, w.in_flight}) ? seen[{p, w.in_flight}] : 0;
      j.in_flight_saved += n > 0;
      if (n > 1)
        note(MessageOfSaver(p, w.in_flight).subject + " is there " + std::to_string(n) + " times");
    }
  }
  return j;
}

std::string DescribeRefusals(const std::map<uint16_t, int>& refused) {
  std::string text;
  for (const auto& [status, n] : refused) {
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " x " + std::to_string(status);
  }
  return text.empty() ? "none" : text;
}

}  // namespace reliability
