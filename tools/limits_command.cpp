// limits: the base's own limits shown, and for a format that keeps them
// (Squish) set with --max, --skip and --days.
#include "msgbase/all_formats.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/message_listing.h"
#include "tools/rvqmsg_commands.h"

using support::LongToText;

namespace tools {

namespace {

// A limit of 0 shows as "none". The unit brings its own leading blank, so 500 with " messages"
// gives "500 messages".
std::string LimitText(int32_t value, const char* unit) {
  return value == 0 ? std::string("none") : LongToText(value) + unit;
}

}  // namespace

int RunLimitsCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!FindBase(args.area, base, error)) return ReportError(err, error);
  // The handle has served its purpose once FindBase has accepted the area: the limits reader and
  // writer below take the path instead.
  msgbase::ReleaseBase(base);
  // The dereference relies on FindBase having accepted the letter. An area "S/mail/net" splits
  // into the format letter 'S' and the path "/mail/net".
  const msgbase::BaseFormat& format = *msgbase::FindBaseFormat(args.area[0]);
  const std::string path = args.area.substr(1);
  // A negative value means the option was not given, so 0 counts as a setting.
  const bool setting = args.max_msgs >= 0 || args.skip_msgs >= 0 || args.days >= 0;
  if (format.limits_reader == nullptr) {
    if (setting) {
      return ReportError(err, std::string("a ") + format.name +
                                  " base keeps no limits of its own (purge --keep and --days "
                                  "trim it)");
    }
    if (args.json) {
      Json j;
      j["limits"] = false;
      out << JsonLine(j) << '\n';
    } else {
      out << format.name << " base " << Printable(path) << ": no limits of its own\n";
    }
    out.flush();
    return kExitOk;
  }
  msgbase::BaseLimits limits;
  if (const uint16_t code = format.limits_reader(path, limits); code != 0) {
    WriteErrorLine(err,
                   "the limits of " + path + " cannot be read (code " + LongToText(code) + ")");
    return kExitProblems;
  }
  if (setting) {
    // The options overlay the limits just read, so one that was not given goes back to the writer
    // with its present value.
    if (args.max_msgs >= 0) limits.max_msgs = args.max_msgs;
    if (args.skip_msgs >= 0) limits.skip_msgs = args.skip_msgs;
    if (args.days >= 0) limits.keep_days = args.days;
    // Tested before the dry-run branch, so --days 70000 is refused with --dry-run too and nothing
    // is written.
    if (limits.keep_days > 0xFFFF) return ReportError(err, "--days is at most 65535");
    if (!args.dry_run) {
      if (const uint16_t code = format.limits_writer(path, limits); code != 0) {
        WriteErrorLine(err,
                       "the limits of " + path + " cannot be set (code " + LongToText(code) +
                           (code == msgbase::kUpkeepLockFailed ? ": the base is locked)" : ")"));
        return kExitProblems;
      }
    }
  }
  if (args.json) {
    Json j;
    j["limits"] = true;
    j["max"] = limits.max_msgs;
    j["skip"] = limits.skip_msgs;
    j["days"] = limits.keep_days;
    j["dry_run"] = args.dry_run;
    out << JsonLine(j) << '\n';
  } else {
    // The prefix needs both a setting and --dry-run; with --dry-run alone the line shows the
    // limits as read.
    out << (setting && args.dry_run ? "would set: " : "") << "max "
        << LimitText(limits.max_msgs, " messages") << ", skip "
        << LimitText(limits.skip_msgs, " oldest") << ", days "
        << LimitText(limits.keep_days, " days") << '\n';
  }
  out.flush();
  return kExitOk;
}

}  // namespace tools
