/*
 * Runs a purge or pack on one message base and reports the outcome. RunUpkeep finds the base, lets
 * go of it, fills in the request and hands it to the format's upkeeper, whose progress calls come
 * back to DrawBar. The resulting report alone then decides the summary, the error line and the
 * exit status.
 */
#include "tools/upkeep_run.h"

#include "msgbase/all_formats.h"
#include "platform/standard_streams.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/message_listing.h"

using msgbase::UpkeepReport;
using support::LongToText;

namespace tools {

namespace {

constexpr int kBarWidth = 40;

// Redraws one line on standard error: [#####     ]  45%.
void DrawBar(std::ostream& err, int64_t done, int64_t total) {
  // With done 4500 of total 10000 this gives 18 of 40 marks and 45%. A total of 0 counts as
  // finished, which also avoids dividing by zero.
  const int64_t filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, ' ');
  const int64_t percent = total > 0 ? done * 100 / total : 100;
  err << "\r[" << bar << "] " << LongToText(static_cast<int32_t>(percent)) << "%" << std::flush;
}

std::string Summary(const std::string& verb, const UpkeepReport& r, bool dry_run) {
  const std::string n = LongToText(r.messages);
  // A dry run skips this shortcut, so it gives its counts even when changed is false.
  if (!dry_run && !r.changed) return verb + ": nothing to do (" + n + " messages)";
  std::string text = verb + (dry_run ? " would remove " : ": removed ");
  text += LongToText(r.purged) + " of " + n + " messages";
  if (r.reclaimed > 0) text += ", reclaim " + LongToText(r.reclaimed) + " deleted";
  if (r.renumbered > 0) text += ", renumber " + LongToText(r.renumbered);
  text += "; " + LongToText(r.kept) + " kept";
  if (!dry_run) {
    text += ", " + std::to_string(r.bytes_before) + " bytes before, " +
            std::to_string(r.bytes_after) + " after";
  }
  return text;
}

Json SummaryJson(const std::string& verb, const UpkeepReport& r, bool dry_run) {
  Json j;
  j["command"] = verb;
  j["dry_run"] = dry_run;
  j["changed"] = r.changed;
  j["messages"] = r.messages;
  j["purged"] = r.purged;
  j["reclaimed"] = r.reclaimed;
  j["renumbered"] = r.renumbered;
  j["kept"] = r.kept;
  j["bytes_before"] = r.bytes_before;
  j["bytes_after"] = r.bytes_after;
  j["code"] = r.code;
  j["error"] = r.error;
  return j;
}

}  // namespace

int RunUpkeep(const RvqmsgArgs& args, msgbase::UpkeepRequest request, const std::string& verb,
              std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!FindBase(args.area, base, error)) return ReportError(err, error);
  msgbase::ReleaseBase(base);  // the rewrite opens the files itself
  request.dry_run = args.dry_run;
  bool drawn = false;
  if (!args.quiet && !args.json && dos::StandardErrorIsTerminal()) {
    request.progress = [&](int64_t done, int64_t total) {
      // A total of 9999 draws nothing, 10000 does.
      if (total < 2 * kProgressMessages) return;
      DrawBar(err, done, total);
      drawn = true;
    };
  }
  // The first character of the area selects the format, the rest is the path.
  const UpkeepReport report =
      msgbase::FindBaseFormat(args.area[0])->upkeeper(args.area.substr(1), request);
  // DrawBar ends no line, so without this the next output would start behind the bar.
  if (drawn) err << '\n';
  // The JSON object is printed on failure and under quiet too; the text summary needs success and
  // no quiet.
  if (args.json) {
    out << JsonLine(SummaryJson(verb, report, args.dry_run)) << '\n';
  } else if (report.code == 0 && !args.quiet) {
    out << Summary(verb, report, args.dry_run) << '\n';
  }
  // Flushed first so that the report precedes the error line when both streams share a terminal.
  out.flush();
  if (report.code == 0) return kExitOk;
  WriteErrorLine(err, "the base " + args.area.substr(1) + " was not " +
                          (verb == "pack" ? "packed" : "purged") + ": " + report.error);
  return kExitProblems;
}

}  // namespace tools
