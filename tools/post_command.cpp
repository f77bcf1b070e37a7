// post: a text file (or standard input) as one new message, composed as the
// posting run composes a door report's, saved through the base's own locks.
#include <string>

#include "compose/message_compose.h"
#include "compose/report_reader.h"
#include "msgbase/all_formats.h"
#include "platform/dos_file.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/message_view.h"
#include "tools/rvqmsg_commands.h"

using msgbase::CloseArea;
using support::LongToText;

namespace tools {

namespace {

// The lines of the text, each followed by a CR, read as the posting run
// reads a report (report_reader.h): CR LF, LF or CR end a line, Ctrl-Z ends
// the text, a line over 255 characters goes on as the next. A NUL byte is
// refused: *.MSG and Squish texts end at the first one, so the rest would
// be lost.
bool ReadText(const std::string& file, std::string& text, std::string& error) {
  const bool standard_input = file == "-";
  const std::string shown = standard_input ? "standard input" : "the file " + file;
  compose::ReportReader reader;
  // Standard input by its name: the file layer reads a pipe or a terminal
  // in order, as it comes.
  if (const uint16_t code = reader.Open(standard_input ? "/dev/stdin" : file); code != 0) {
    error = shown + " cannot be opened (code " + LongToText(code) + ")";
    return false;
  }
  int32_t number = 0;
  for (;;) {
    std::string line;
    bool got = false;
    if (const uint16_t code = reader.ReadLine(line, got); code != 0) {
      error = "error " + LongToText(code) + " reading " + shown + "; nothing was posted";
      return false;
    }
    if (!got) return true;
    ++number;
    if (line.find('\0') != std::string::npos) {
      error = "line " + LongToText(number) + " of " + shown +
              " holds a NUL byte, which no message text can keep; nothing was posted";
      return false;
    }
    if (text.size() + line.size() + 1 > kMaxTextBytes) {
      error = shown + " holds more than " + LongToText(kMaxTextMiB) +
              " MiB of text; nothing was posted";
      return false;
    }
    text += line;
    text.push_back(msgbase::kTextCr);
  }
}

// A format with a text limit (Squish) keeps what fits and drops the rest;
// such a text is refused rather than cut.
bool FitsTheBase(const std::string& area_id, size_t text_bytes, std::string& error) {
  // OpenBaseToPost took the letter for a format's.
  const msgbase::BaseFormat& format = *msgbase::FindBaseFormat(area_id[0]);
  // The PID kludge, the text, an empty line, the tear line, an empty line.
  const size_t composed =
      compose::PidKludge().size() + 1 + text_bytes + 1 + compose::TearLine().size() + 1 + 1;
  if (composed <= format.max_text_bytes) return true;
  error = "the message text would be " + LongToText(static_cast<int32_t>(composed)) + " bytes; a " +
          format.name + " message holds " +
          LongToText(static_cast<int32_t>(format.max_text_bytes)) + "; nothing was posted";
  return false;
}

// As the posting run composes, from the CR-ended lines of text.
void Compose(msgbase::MessageBase& base, const RvqmsgArgs& args, const std::string& text) {
  size_t at = 0;
  auto next = [&](std::string& line, bool& got) -> uint16_t {
    got = at < text.size();
    if (got) {
      const size_t end = text.find(msgbase::kTextCr, at);
      line = text.substr(at, end - at);
      at = end + 1;
    }
    return 0;
  };
  // The text was read whole: no line can fail to come.
  (void)compose::ComposeMessage(
      base, compose::MessageHeading{args.from, args.to, args.subject, args.private_message}, next);
}

}  // namespace

int RunPostCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  // The whole text first: a text that cannot be read creates no base, and
  // no compose file waits in the base while standard input is typed.
  std::string text;
  std::string error;
  if (!ReadText(args.file, text, error)) return ReportError(err, error);
  dos::SetSyncBeforeNaming(true);  // a message renamed into place is durable before its name
  msgbase::BaseHandle base;
  if (!OpenBaseToPost(args.area, args.create, base, error)) return ReportError(err, error);
  if (!FitsTheBase(args.area, text.size(), error)) {
    (void)CloseArea(base);  // nothing was written to it
    return ReportError(err, error);
  }
  Compose(*base, args, text);
  if (const uint16_t code = base->SaveMessage(); code != 0) {
    // Closing changes nothing. The message is not in the base, unless only
    // releasing the base lock failed (a sync refused by a shared file
    // system): then it is, but may not have reached the server, so the
    // error does not say that nothing was posted.
    (void)CloseArea(base);
    return ReportError(err, "the message could not be saved (code " + LongToText(code) + ")");
  }
  const int32_t number = base->GetMsgNumber();
  if (const uint16_t code = dos::SyncChanges(); code != 0) {
    (void)CloseArea(base);
    return ReportError(err, "message " + LongToText(number) +
                                " was saved, but could not be made durable (code " +
                                LongToText(code) + "); a power cut may still lose it");
  }
  out << LongToText(number) << '\n';
  out.flush();
  if (!CloseArea(base)) {
    // Said so that nobody posts it again.
    return ReportError(
        err, "message " + LongToText(number) + " was saved, but the base did not close cleanly");
  }
  return kExitOk;
}

}  // namespace tools
