// rvqmsg link on a Squish base: see squish_fix.h.
#include <algorithm>
#include <iterator>
#include <vector>

#include "msgbase/reply_threads.h"
#include "msgbase/squish/squish_fix.h"
#include "msgbase/squish/squish_upkeep_files.h"
#include "support/text.h"

namespace msgbase {

namespace {

// Bytes read per message for its kludges, which come first.
constexpr uint32_t kControlReadLimit = 16 * 1024;
constexpr size_t kProgressStep = 1024;
// Taken from the header's own array, so the limit given to BuildReplyThreads matches the room the
// copy into wanted.replies has.
constexpr size_t kReplySlots = std::size(SquishMessageHeader{}.replies);

}  // namespace

// Works in two passes: the first gathers ids and subjects, from which BuildReplyThreads works out
// the links in memory, and the second rewrites the frames whose stored links differ. A dry run
// takes the same path and reports the same changes, but skips the write.
RepairReport LinkSquishBase(const std::string& base_path, const RepairOptions& options) {
  RepairReport report;
  report.dry_run = options.dry_run;
  SquishUpkeepFiles files;
  if (!files.Open(base_path, report)) return report;
  // The smaller count wins, and a negative num_msg counts as 0: num_msg 10 with 8 index entries
  // visits 8.
  const size_t count =
      std::min<size_t>(files.index.size(), static_cast<size_t>(std::max(files.header.num_msg, 0)));
  std::vector<ThreadMessage> messages;
  std::vector<int32_t> frames;
  uint16_t code = 0;
  for (size_t i = 0; code == 0 && i < count; ++i) {
    if (options.progress && i % kProgressStep == 0) {
      options.progress(static_cast<uint32_t>(i), static_cast<uint32_t>(count));
    }
    SquishFrame frame;
    const int32_t ofs = files.index[i].ofs;
    // With code still 0 only this entry is skipped; a nonzero code ends the loop.
    if (!files.ReadFrame(ofs, kSquishMessageFrame, frame, code)) continue;
    std::string control;
    code = files.ReadKludgeArea(ofs, frame, kControlReadLimit, control);
    ThreadMessage message;
    message.number = files.index[i].umsgid;  // the number lives in the index
    bool has_msgid = false;
    message.msgid = KludgeValue(control, "MSGID: ", has_msgid);
    message.reply = KludgeValue(control, "REPLY: ", message.has_reply);
    message.subject = support::FixedToText(frame.message.subj, 71);
    messages.push_back(std::move(message));
    // Pushed together with the message, so messages[i], frames[i] and links[i] stay the same
    // message even when entries were skipped.
    frames.push_back(ofs);
  }
  if (options.progress) {
    options.progress(static_cast<uint32_t>(count), static_cast<uint32_t>(count));
  }
  report.messages = static_cast<int32_t>(messages.size());
  const std::vector<ThreadLinks> links = BuildReplyThreads(messages, kReplySlots);
  // A code left by the first pass keeps this loop from starting, so links worked out from only
  // some of the messages are never written.
  for (size_t i = 0; code == 0 && i < links.size(); ++i) {
    SquishFrame frame;
    if (!files.ReadFrame(frames[i], kSquishMessageFrame, frame, code)) continue;
    SquishMessageHeader wanted = frame.message;
    wanted.replyto = links[i].reply_to;
    // Cleared first so that old numbers don't survive behind a shorter list: with two replies,
    // slots 2 and up end as 0.
    std::fill(std::begin(wanted.replies), std::end(wanted.replies), 0);
    std::copy(links[i].replies.begin(), links[i].replies.end(), wanted.replies);
    if (wanted.replyto == frame.message.replyto &&
        std::equal(std::begin(wanted.replies), std::end(wanted.replies),
                   std::begin(frame.message.replies))) {
      continue;
    }
    std::string replies;
    for (int32_t r : links[i].replies) {
      if (!replies.empty()) replies += ' ';
      replies += std::to_string(r);
    }
    report.Change("message " + std::to_string(messages[i].number) + ": replies to " +
                  std::to_string(wanted.replyto) + ", replies " +
                  (replies.empty() ? "none" : replies));
    if (!options.dry_run) code = files.WriteReplyLinks(frames[i], wanted);
  }
  report.code = code;
  // Close runs even after a failure, but its code counts only when no earlier step failed.
  if (const uint16_t closed = files.Close(); closed != 0 && report.code == 0) report.code = closed;
  return report;
}

}  // namespace msgbase
