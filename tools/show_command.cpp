// show: every header field of one message, then its text line by line with
// the kludge lines marked "^A"; --json (or --json-lines) as one object on
// one line, --raw the stored text bytes unchanged.
#include <string>

#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/cp437_text.h"
#include "tools/message_listing.h"
#include "tools/message_view.h"
#include "tools/rvqmsg_commands.h"

using msgbase::CloseArea;
using support::LongToText;

namespace tools {

namespace {

// Only the first byte decides; callers cut it off with substr(1) before they convert the rest.
bool IsKludge(const std::string& line) { return !line.empty() && line[0] == msgbase::kKludgeMark; }

// Pads label and colon to 13 characters so that the values line up: "From:" gets 8 blanks. resize
// would also cut, so a label may have at most 12 characters; "First reply" has 11.
std::string Field(const std::string& label, const std::string& utf8_value) {
  std::string line = label + ":";
  line.resize(13, ' ');
  return line + utf8_value + "\n";
}

std::string ShownText(const MessageHeaderView& m, const MessageTextView& text) {
  std::string flags;
  for (const std::string& name : m.attributes) flags += (flags.empty() ? "" : " ") + name;
  std::string s;
  s += Field("Number", LongToText(m.number));
  s += Field("From", Cp437ToTerminal(m.from));
  s += Field("To", Cp437ToTerminal(m.to));
  s += Field("Subject", Cp437ToTerminal(m.subject));
  s += Field("Date", Cp437ToTerminal(m.date));
  s += Field("Time", Cp437ToTerminal(m.time));
  s += Field("Orig", support::AddressToText(m.orig));
  s += Field("Dest", support::AddressToText(m.dest));
  s += Field("Reply to", LongToText(m.reply_to));
  s += Field("First reply", LongToText(m.first_reply));
  s += Field("Next reply", LongToText(m.next_reply));
  s += Field("Cost", LongToText(m.cost));
  s += Field("Flags", flags.empty() ? "-" : flags);
  if (!m.msgid.empty()) s += Field("MSGID", Cp437ToTerminal(m.msgid));
  s += std::string(79, '-') + "\n";
  // Kludges stay at their place among the text lines here, while ShownJson gathers them in an
  // array of their own.
  for (const std::string& line : text.lines) {
    s += IsKludge(line) ? "^A" + Cp437ToTerminal(line.substr(1)) : Cp437ToTerminal(line);
    s += "\n";
  }
  return s;
}

Json ShownJson(const MessageHeaderView& m, const MessageTextView& text) {
  Json j = HeaderJson(m);
  Json kludges = Json::array();
  std::string body;
  // Tells the first text line apart even when it is empty: the lines "" and "a" must give "\na",
  // and a test for an empty body would lose that newline.
  bool first = true;
  for (const std::string& line : text.lines) {
    if (IsKludge(line)) {
      kludges.push_back(Cp437ToJson(line.substr(1)));
    } else {
      if (!first) body += "\n";
      body += line;
      first = false;
    }
  }
  j["kludges"] = kludges;
  j["text"] = Cp437ToJson(body);
  return j;
}

}  // namespace

// Once the base is open, every way out has to close it, also the two that find no message.
int RunShowCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!OpenExistingBase(args.area, base, error)) return ReportError(err, error);
  const std::string wanted = LongToText(args.number);
  base->SeekFrom(args.number);
  if (!base->PositionValid()) {
    (void)CloseArea(base);  // only read: nothing is lost if the close fails
    return ReportError(err, "no message " + wanted + " in " + args.area.substr(1));
  }
  base->ReadHeader();
  const MessageHeaderView m = ReadHeaderView(*base);
  // A valid position is not yet the wanted message, since the seek may stop at another one; only
  // the number in the header read there settles it.
  if (m.number != args.number) {
    (void)CloseArea(base);  // as above
    // A header that cannot be read answers no number: it may be this one.
    return ReportError(err, (m.number <= 0 ? "no readable message " : "no message ") + wanted +
                                " in " + args.area.substr(1));
  }
  const MessageTextView text = ReadTextView(*base);
  // --raw wins when a JSON option is given too. write takes the length, so zero bytes in the
  // stored text do not end it.
  if (args.raw) {
    out.write(text.stored.data(), static_cast<std::streamsize>(text.stored.size()));
  } else if (args.json || args.json_lines) {
    out << JsonLine(ShownJson(m, text)) << '\n';
  } else {
    out << ShownText(m, text);
  }
  // Flushed before any error line, so that what could be shown comes first where both streams go
  // to one terminal.
  out.flush();
  int status = kExitOk;
  // A cut text is still printed as far as it was read, but the status tells scripts that it is not
  // whole.
  if (text.cut) {
    status = ReportError(err, "the text of message " + wanted + " is longer than " +
                                  LongToText(kMaxTextMiB) + " MiB; the rest is not shown");
  }
  if (!CloseArea(base)) status = ReportError(err, "the base did not close cleanly");
  return status;
}

}  // namespace tools
