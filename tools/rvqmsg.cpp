#include "tools/rvqmsg.h"

#include "app/version.h"
#include "msgbase/all_formats.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_args.h"
#include "tools/rvqmsg_commands.h"

std::string RvqmsgHelpText() {
  return R"(Usage: rvqmsg COMMAND AREAID [ARGUMENTS] [OPTIONS]

Reads a message base of Ravenquill without a BBS or mail reader, and posts a
text into one by hand. AREAID names the base as in RVQUIL.DAT: a type letter
F (*.MSG directory), J (JAM) or S (Squish), either case, followed by the base
path, DOS-style or Linux:
  FC:\MAIL\USERS    F/bbs/mail/users    J/bbs/mail/users    S/bbs/mail/sysop
A JAM or Squish path names the base files without extension. Only post and
lastread with a NUMBER write to a base, and only post --create makes one.

Commands:
  list AREAID            one line per message, oldest first: number, date,
                         time, from, to, flags and subject, cut to 80 columns
  show AREAID NUMBER     every header field of the message, then its text
                         line by line; kludge lines start with ^A
  scan AREAID NAME [ALIAS]
                         the messages the mail scan finds for the user: to
                         NAME or ALIAS (any letter case), not yet received;
                         without ALIAS only NAME counts
  lastread AREAID KEY [NUMBER]
                         prints the last-read message number of user KEY,
                         or stores NUMBER as it
  check AREAID           checks the base's own structures; prints each
                         problem, warning and note, then a summary
  post AREAID --from NAME --to NAME --subject TEXT [--private] [--create]
       [FILE | -]
                         posts the text of FILE, or of standard input when
                         FILE is - or missing, as one new message, the way
                         a posting run posts a report: local (and private
                         with --private), the PID kludge, every line (CR LF,
                         LF or CR ends one, Ctrl-Z ends the text, a line
                         over 255 characters goes on as the next), then an
                         empty line, the tear line and an empty line. The
                         text's bytes are stored as they are (code page
                         437, as door reports are); NAME and TEXT are
                         UTF-8. Prints the number of the new message. A
                         text holding a NUL byte, or longer than a Squish
                         message keeps (33999 bytes with the lines added),
                         is refused

Options:
  --json   list, scan: one JSON document, an array with one object per
           message ([] when there is none); show: the one object. Each
           object has the keys number, from, to, subject, date (MM-DD-YY),
           time (HH:MM; Squish HH:MM:SS), attributes (flag names), orig,
           dest (addresses), reply_to, first_reply, next_reply, cost,
           msgid; show adds kludges (the kludge lines without ^A) and text
           (the other lines joined with "\n"). Texts are decoded from code
           page 437.
  --json-lines
           list, scan, show: the same objects, one per line and nothing
           around them, for tools that read a line at a time
  --raw    show: the stored text bytes unchanged, nothing else
  --from NAME, --to NAME, --subject TEXT
           post: the sender, the recipient and the subject, each the
           argument that follows; a base keeps what its format has room
           for (*.MSG and Squish: 35 characters of a name)
  --private
           post: the message is private
  --create
           post: a missing base is created as a posting run creates one
           (for Squish: at most 200 messages, kept 10 days); without it a
           missing base is an error
  --help   this text
  --version  the version of Ravenquill

Flags in list: P private, C crash, R received, S sent, A file attached,
K kill when sent, L local, H hold, D direct, F file request, Q return
receipt requested, T is a return receipt, U audit requested, X deleted,
E scanned out (Squish). Texts are written in UTF-8, each byte as its PC
(code page 437) glyph. Names given on the command line are UTF-8 too and
are looked for in code page 437; a name with a character the PC does not
have is an error.

Exit status: 0 done; 1 check found a problem (warnings alone do not count);
2 an error: a bad AreaId, no such base or message, an unknown command or
option, a malformed number, something that could not be read, or a message
that could not be posted (told in one line on standard error, after what
could be shown).
)";
}

int RunRvqmsg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RegisterAllFormats();
  RvqmsgArgs parsed;
  std::string error;
  if (!ParseRvqmsgArgs(args, parsed, error)) return ReportError(err, error);
  switch (parsed.command) {
    case RvqmsgCommand::kHelp:
      out << RvqmsgHelpText();
      out.flush();
      return kExitOk;
    case RvqmsgCommand::kVersion:
      out << "Ravenquill " << kVersionText << "\n";
      return kExitOk;
    case RvqmsgCommand::kList:
      return RunListCommand(parsed, out, err);
    case RvqmsgCommand::kShow:
      return RunShowCommand(parsed, out, err);
    case RvqmsgCommand::kScan:
      return RunScanCommand(parsed, out, err);
    case RvqmsgCommand::kLastRead:
      return RunLastReadCommand(parsed, out, err);
    case RvqmsgCommand::kCheck:
      return RunCheckCommand(parsed, out, err);
    case RvqmsgCommand::kPost:
      return RunPostCommand(parsed, out, err);
  }
  return ReportError(err, "unknown command");
}
