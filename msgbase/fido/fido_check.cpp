/*
 * Checks the numbering of a *.MSG directory from names, sizes and attributes alone, without
 * opening a message. One walk over the directory reports what a single entry shows by itself and
 * gathers the countable names under their numbers. A second pass over that map reports what shows
 * only once the names of a number are together: doubles, and spellings that readers do not try.
 * Findings go into one report as problems, warnings or notes.
 */
#include "msgbase/fido/fido_check.h"

#include <map>
#include <string>
#include <vector>

#include "msgbase/base_formats.h"
#include "msgbase/fido/fido_names.h"
#include "msgbase/fido/msg_header.h"
#include "msgbase/fido/msg_number_set.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "platform/dos_wildcard.h"
#include "support/text.h"

using support::LongToText;

namespace msgbase {

namespace {

// Plain files, read-only ones and directories; hidden names are no messages.
constexpr uint8_t kListMask = dos::kAttrReadOnly | dos::kAttrArchive | dos::kAttrDirectory;
// The separator comes only once s holds something: 1.MSG and 1.msg give "1.MSG, 1.msg", a single
// name gives itself.
std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

// A directory that cannot be listed becomes a problem in the report; both loops then have nothing
// to do and messages is 0.
BaseCheckReport CheckFidoBase(const std::string& base_path) {
  BaseCheckReport report;
  const std::string base = FidoBaseDirectory(base_path);

  // Ordered, so that findings come out by rising number and the last key is the highest number in
  // use.
  std::map<int32_t, std::vector<std::string>> files_of;  // number -> names the scan counts
  dos::FindState state;
  dos::FindEntry entry;
  uint16_t code = dos::FindFirst(base + "*.*", kListMask, state, entry);
  if (code != 0 && code != dos::kNoMoreFiles) {
    report.problems.push_back("the directory " + base + " cannot be listed (code " +
                              LongToText(code) + ")");
  }
  for (; code == 0; code = dos::FindNext(state, entry)) {
    const std::string& name = entry.name;
    const bool directory = (entry.attr & dos::kAttrDirectory) != 0;
    if (!dos::MatchesWildcard(std::string("*") + kMsgFileExt, name)) {
      if (!directory && IsFidoComposeName(name)) {
        report.warnings.push_back(name + " (" + std::to_string(entry.size) +
                                  " bytes) is a message left behind while it was composed");
      }
      continue;
    }
    // The number as the directory scan reads it: the name before its first '.'.
    const std::string stem = name.substr(0, name.find('.'));
    int32_t n = 0;
    const bool numeric = support::TryTextToLong(stem, n);
    // Kept apart from numeric, so that a number out of range and a name that is no number get
    // different findings.
    const bool countable =
        numeric && n >= MsgNumberSet::kFirstNumber && n <= MsgNumberSet::kLastNumber;
    // Asked first, as a directory must not enter files_of, where it would count as a message.
    if (directory) {
      if (countable) {
        report.problems.push_back(name + " is a directory: message " + LongToText(n) +
                                  " can never be stored");
      }
    } else if (countable) {
      // Counted before its size is looked at: a short file still takes up its number.
      files_of[n].push_back(name);
      if (entry.size < msg::kHeaderSize) {
        report.problems.push_back(name + " is " + std::to_string(entry.size) +
                                  " bytes, shorter than the 190-byte message header");
      }
    } else if (numeric) {
      report.problems.push_back(name + " stands for number " + LongToText(n) +
                                ", which the number set cannot hold: no reader sees it");
    } else {
      report.notes.push_back(name + " names no message number; readers pass over it");
    }
  }

  for (const auto& [n, names] : files_of) {
    // Readers open base + n + ".MSG" under its exact, all-lower or all-upper spelling.
    const std::string upper = LongToText(n) + kMsgFileExt;
    // For a file 1.Msg the two spellings are 1.MSG and 1.msg; the name equals neither and is
    // reported below.
    const std::string lower = dos::LowerAscii(upper);
    if (names.size() > 1) {
      report.problems.push_back("message " + LongToText(n) + " is held by " +
                                LongToText(static_cast<int32_t>(names.size())) + " files (" +
                                Joined(names) + "); readers open one of them");
    } else if (names[0] != upper && names[0] != lower) {
      report.problems.push_back(names[0] + " counts as message " + LongToText(n) +
                                ", but readers look for " + upper + " and do not find it");
    }
  }
  report.messages = static_cast<int32_t>(files_of.size());
  // SaveMessage goes one above the highest number, so gaps further down do not help.
  if (!files_of.empty() && files_of.rbegin()->first == MsgNumberSet::kLastNumber) {
    report.problems.push_back("message " + LongToText(MsgNumberSet::kLastNumber) +
                              " exists: no number is left for a new message");
  }
  return report;
}

}  // namespace msgbase
