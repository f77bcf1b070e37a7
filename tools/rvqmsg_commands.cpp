/*
 * Defines the command set of rvqmsg as two constant tables, with the small functions that read
 * operands. A command's row ties its word to its operands, the option bits it accepts, its handler
 * and its help; an option's row ties a bit to the RvqmsgArgs member it fills. Operand text goes
 * through the reader in its operand entry into RvqmsgArgs, and the handler of the same row then
 * works from that struct. The readers touch only the struct and the error text they are handed,
 * and the tables leave here as read-only spans.
 */
#include "tools/rvqmsg_commands.h"

#include "tools/cp437_text.h"

namespace tools {

namespace {

// Accepts whatever text it gets, even an empty one, and keeps it unchanged, type letter included.
// A wrong AreaId such as "X/tmp" therefore passes the command line and is refused only when the
// command opens the base.
bool ReadArea(const std::string& text, RvqmsgArgs& parsed, std::string& /*error*/) {
  parsed.area = text;  // the opener tells what is wrong with it
  return true;
}

// Shares parsed.number with ReadLastReadNumber; no row uses both readers, so one field serves two
// commands. The lower bound is 1, so "0" fails here though it is a valid last-read number.
bool ReadMessageNumber(const std::string& text, RvqmsgArgs& parsed, std::string& error) {
  if (ReadDecimal(text, 1, parsed.number)) return true;
  // One wording covers whatever ReadDecimal refuses: "1x", "-1", an empty text, and also
  // 2147483648, which is one above the largest value it takes.
  error = "message number '" + text + "' is not a number from 1 up";
  return false;
}

// Fills two fields from one operand: the name, and the alias as a preset for when ALIAS is left
// out.
bool ReadScanName(const std::string& text, RvqmsgArgs& parsed, std::string& error) {
  // Tested before the conversion, so that an empty NAME gets its own message instead of an answer
  // from the converter.
  if (text.empty()) {
    error = "scan needs a NAME that is not empty";
    return false;
  }
  // The first argument is how the error line refers to the operand, as in "the name is not UTF-8
  // text"; the converter words the whole message.
  if (!Cp437FromCommandLine("the name", text, parsed.name, error)) return false;
  // Copied after the conversion, so both fields hold CP437. This relies on NAME being read before
  // ALIAS, as the scan row orders them: the other way round, the name would overwrite an alias
  // that was given.
  parsed.alias = parsed.name;
  return true;
}

// Replaces the alias that ReadScanName preset. It has no test for an empty text of its own, unlike
// NAME.
bool ReadScanAlias(const std::string& text, RvqmsgArgs& parsed, std::string& error) {
  return Cp437FromCommandLine("the alias", text, parsed.alias, error);
}

// Key 0 is a valid user key, hence the lower bound of 0.
bool ReadUserKey(const std::string& text, RvqmsgArgs& parsed, std::string& error) {
  if (ReadDecimal(text, 0, parsed.key)) return true;
  error = "user key '" + text + "' is not a number from 0 up";
  return false;
}

// Runs only when NUMBER is on the command line, and by that turns lastread from a query into a
// store.
bool ReadLastReadNumber(const std::string& text, RvqmsgArgs& parsed, std::string& error) {
  if (!ReadDecimal(text, 0, parsed.number)) {
    error = "last-read number '" + text + "' is not a number from 0 up";
    return false;
  }
  // The number alone cannot tell the two uses apart, since its default is 0 and 0 may also be
  // stored: "lastread AREA 5" and "lastread AREA 5 0" both leave number at 0, and only the second
  // sets this flag. It is set after the number has been read, never for one that was refused.
  parsed.set_number = true;
  return true;
}

// Keeps the path byte for byte, without the CP437 conversion the names get, because it names a
// file on the host. When FILE is left out the default "-" stays, the same value as a typed "-", so
// both mean standard input.
bool ReadPostFile(const std::string& text, RvqmsgArgs& parsed, std::string& /*error*/) {
  parsed.file = text;
  return true;
}

// Gives the third field of an operand a readable name in the rows below. Operands are filled by
// position, so a needed one must not follow an optional one.
constexpr bool kOptional = true;
// The first operand of every command. Its name is also what the usage error prints: "list needs
// AREAID".
constexpr RvqmsgOperand kArea = {"AREAID", ReadArea};

// Fields a row leaves out keep the defaults of RvqmsgCommand: lastread and check take no options,
// and unused operand slots have a null name, which ends the list (scan fills three of four). The
// designators must follow the order of the struct's members. Only post has needs, which must be a
// subset of its options: from, to and subject are 8 + 16 + 32 = 56, within the 248 that private
// and create bring it to.
constexpr RvqmsgCommand kCommands[] = {
    {.word = "list",
     .operands = {kArea},
     .options = kJsonOption | kJsonLinesOption,
     .run = RunListCommand,
     .help = "one line per message, oldest first: number, date,\n"
             "time, from, to, flags and subject, cut to 80 columns"},
    {.word = "show",
     .operands = {kArea, {"NUMBER", ReadMessageNumber}},
     .options = kJsonOption | kJsonLinesOption | kRawOption,
     .run = RunShowCommand,
     .help = "every header field of the message, then its text\n"
             "line by line; kludge lines start with ^A"},
    {.word = "scan",
     .operands = {kArea, {"NAME", ReadScanName}, {"ALIAS", ReadScanAlias, kOptional}},
     .options = kJsonOption | kJsonLinesOption,
     .run = RunScanCommand,
     .help = "the messages the mail scan finds for the user: to\n"
             "NAME or ALIAS (any letter case), not yet received;\n"
             "without ALIAS only NAME counts"},
    {.word = "lastread",
     .operands = {kArea, {"KEY", ReadUserKey}, {"NUMBER", ReadLastReadNumber, kOptional}},
     .run = RunLastReadCommand,
     .help = "prints the last-read message number of user KEY,\n"
             "or stores NUMBER as it"},
    {.word = "check",
     .operands = {kArea},
     .run = RunCheckCommand,
     .help = "checks the base's own structures; prints each\n"
             "problem, warning and note, what fix would change\n"
             "(fix:) or cannot repair (fix cannot:), then a\n"
             "summary"},
    {.word = "fix",
     .operands = {kArea},
     .options = kDryRunOption | kJsonOption | kQuietOption,
     .run = RunFixCommand,
     .help = "repairs what check finds that needs no guess at a\n"
             "message's content: counters and the base header, the\n"
             "index set from the headers, the torn tail a crash\n"
             "leaves, a Squish chain or free list, *.MSG compose\n"
             "files unchanged for an hour (their writer is gone);\n"
             "prints each change. A base it cannot make sound is\n"
             "left unchanged, with the reasons (status 1)"},
    {.word = "link",
     .operands = {kArea},
     .options = kDryRunOption | kJsonOption | kQuietOption,
     .run = RunLinkCommand,
     .help = "rebuilds the reply links of every message from its\n"
             "MSGID and REPLY kludges (without a REPLY: from a\n"
             "\"Re:\" subject) and writes them into the format's\n"
             "reply fields; prints each message whose links change"},
    {.word = "post",
     .operands = {kArea, {"FILE | -", ReadPostFile, kOptional}},
     .options = kFromOption | kToOption | kSubjectOption | kPrivateOption | kCreateOption,
     .needs = kFromOption | kToOption | kSubjectOption,
     .run = RunPostCommand,
     .help = "posts the text of FILE, or of standard input when\n"
             "FILE is - or missing, as one new message, the way\n"
             "a posting run posts a report: local (and private\n"
             "with --private), the PID kludge, every line (CR LF,\n"
             "LF or CR ends one, Ctrl-Z ends the text, a line\n"
             "over 255 characters goes on as the next), then an\n"
             "empty line, the tear line and an empty line. The\n"
             "text's bytes are stored as they are (code page 437,\n"
             "as door reports are); NAME and TEXT are UTF-8.\n"
             "Prints the number of the new message. A text\n"
             "holding a NUL byte, or longer than a Squish message\n"
             "keeps (33999 bytes with the lines added), is\n"
             "refused"},
    {.word = "purge",
     .operands = {kArea},
     .options = kKeepOption | kDaysOption | kDryRunOption | kJsonOption | kQuietOption,
     .run = RunPurgeCommand,
     .help = "removes the oldest messages beyond the newest N\n"
             "(--keep) and those written more than D days ago\n"
             "(--days); without them a Squish base's own limits\n"
             "(see limits) decide. Deleted messages' space goes\n"
             "too. Holds the base lock; a kill leaves the old\n"
             "base or the new one, whole"},
    {.word = "pack",
     .operands = {kArea},
     .options = kRenumberOption | kDryRunOption | kJsonOption | kQuietOption,
     .run = RunPackCommand,
     .help = "gives back the space of deleted messages (JAM,\n"
             "Squish; numbers stay); with --renumber numbers the\n"
             "messages of a *.MSG base 1..n, reply links and\n"
             "last-read numbers following"},
    {.word = "limits",
     .operands = {kArea},
     .options = kMaxOption | kSkipOption | kDaysOption | kDryRunOption | kJsonOption,
     .run = RunLimitsCommand,
     .help = "shows the base's own limits, and for Squish sets\n"
             "them: at most N messages (--max, 0 none), the\n"
             "oldest N exempt (--skip), kept D days (--days)"},
};

// A flag's row sets flag; a row with a value sets text or number, not both. Each excluded pair
// stands once, in the earlier row: --json names --json-lines and --raw, --json-lines names --raw,
// and --raw names none. --from and --to have no help because --subject tells of them, so the three
// must stay together in this order, and the last row must have help. --days reads from 0, which
// limits takes as none. The -1 for "not given" lies below every minimum, so it cannot be typed.
constexpr RvqmsgOption kOptions[] = {
    {.bit = kJsonOption,
     .name = "--json",
     .output = true,
     .flag = &RvqmsgArgs::json,
     .excludes = kJsonLinesOption | kRawOption,
     .help = "purge, pack, limits: one JSON object, the summary.\n"
             "fix, link: one JSON object: command, base, dry_run, messages,\n"
             "changes, left, refused (lists of texts), locked, code, status\n"
             "(done, planned, unchanged, locked, failed).\n"
             "list, scan: one JSON document, an array with one object per\n"
             "message ([] when there is none); show: the one object. Each\n"
             "object has the keys number, from, to, subject, date (MM-DD-YY),\n"
             "time (HH:MM; Squish HH:MM:SS), attributes (flag names), orig,\n"
             "dest (addresses), reply_to, first_reply, next_reply, cost,\n"
             "msgid; show adds kludges (the kludge lines without ^A) and text\n"
             "(the other lines joined with \"\\n\"). Texts are decoded from code\n"
             "page 437."},
    {.bit = kJsonLinesOption,
     .name = "--json-lines",
     .output = true,
     .flag = &RvqmsgArgs::json_lines,
     .excludes = kRawOption,
     .help = "list, scan, show: the same objects, one per line and nothing\n"
             "around them, for tools that read a line at a time"},
    {.bit = kRawOption,
     .name = "--raw",
     .output = true,
     .flag = &RvqmsgArgs::raw,
     .help = "show: the stored text bytes unchanged, nothing else"},
    {.bit = kFromOption, .name = "--from", .value = "NAME", .text = &RvqmsgArgs::from},
    {.bit = kToOption, .name = "--to", .value = "NAME", .text = &RvqmsgArgs::to},
    {.bit = kSubjectOption,
     .name = "--subject",
     .value = "TEXT",
     .text = &RvqmsgArgs::subject,
     .may_be_empty = true,
     .help = "post: the sender, the recipient and the subject, each the\n"
             "argument that follows; a base keeps what its format has room\n"
             "for (*.MSG and Squish: 35 characters of a name)"},
    {.bit = kPrivateOption,
     .name = "--private",
     .flag = &RvqmsgArgs::private_message,
     .help = "post: the message is private"},
    {.bit = kCreateOption,
     .name = "--create",
     .flag = &RvqmsgArgs::create,
     .help = "post: a missing base is created as a posting run creates one\n"
             "(for Squish: at most 200 messages, kept 10 days); without it a\n"
             "missing base is an error"},
    {.bit = kKeepOption,
     .name = "--keep",
     .value = "N",
     .number = &RvqmsgArgs::keep,
     .min_number = 1,
     .help = "purge: the newest N messages stay"},
    {.bit = kDaysOption,
     .name = "--days",
     .value = "D",
     .number = &RvqmsgArgs::days,
     .help = "purge: messages written more than D days ago go (from 1 up);\n"
             "limits: the days a Squish base keeps its messages (0 none)"},
    {.bit = kMaxOption,
     .name = "--max",
     .value = "N",
     .number = &RvqmsgArgs::max_msgs,
     .help = "limits: the most messages a Squish base keeps (0 none)"},
    {.bit = kSkipOption,
     .name = "--skip",
     .value = "N",
     .number = &RvqmsgArgs::skip_msgs,
     .help = "limits: the oldest N messages of a Squish base exempt from --max"},
    {.bit = kRenumberOption,
     .name = "--renumber",
     .flag = &RvqmsgArgs::renumber,
     .help = "pack: a *.MSG base's messages numbered 1..n"},
    {.bit = kDryRunOption,
     .name = "--dry-run",
     .flag = &RvqmsgArgs::dry_run,
     .help = "purge, pack, limits, fix, link: says what would be done,\n"
             "changes nothing"},
    {.bit = kQuietOption,
     .name = "--quiet",
     .output = true,
     .flag = &RvqmsgArgs::quiet,
     .help = "purge, pack: no summary line and no progress bar; fix, link:\n"
             "no progress bar (one is drawn on standard error when it is a\n"
             "terminal and the base holds 5000 messages or more)"},
};

}  // namespace

// The span views an array that lives as long as the program, so callers may keep it. Its length
// comes from the array; a new row needs no count changed.
std::span<const RvqmsgCommand> RvqmsgCommands() { return kCommands; }
// Order carries meaning here too: a row without help is explained by the next row that has one, so
// a caller printing help has to walk the span from front to back.
std::span<const RvqmsgOption> RvqmsgOptions() { return kOptions; }

}  // namespace tools
