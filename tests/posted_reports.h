// The sample door reports that posting tests hand to rvquil (in-process
// and as the real program), the status lines a run shows for them, and the
// messages they must become, as any base reads them back through the
// MessageBase interface.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/message_base.h"
#include "msgbase/opener.h"

namespace rvquil_test {

using Lines = std::vector<std::string>;

inline const char kReceipt[] =
    "Thank you for your order\r\n"
    "Caller......: John Caller\r\n"
    "Amount......: $25.00\r\n";
// The summary has an empty line inside: it must come through as one.
inline const char kLastCharge[] = "Node 1 charged $25.00\r\n\r\nCard: VISA\r\n";
inline const Lines kReceiptLines = {"Thank you for your order", "Caller......: John Caller",
                                    "Amount......: $25.00"};
inline const Lines kChargeLines = {"Node 1 charged $25.00", "", "Card: VISA"};

// The lines of the parts one after the other.
inline Lines Joined(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// What a run shows and logs for a report it posts, line by line, the
// marker without the time: the receipt of node from caller into USERS, the
// charge summary into SYSOP (the base file names of the sample
// configurations).
inline Lines ReceiptPostedLines(const std::string& node = "1",
                                const std::string& caller = "John Caller") {
  return {": Reading RECEIPT." + node + " ...", ": Reading RECEIPT." + node + " ...",
          ": Opening Message Base: USERS", ": Posting Receipt to: " + caller,
          ": Erasing RECEIPT." + node};
}
inline Lines ChargePostedLines(const std::string& node = "1") {
  return {": Reading LASTCHG." + node + " ...", ": Opening Message Base: SYSOP",
          ": Posting Last Charge Information", ": Erasing LASTCHG." + node};
}
// A whole run that posted both reports.
inline Lines BothPostedLines(const std::string& node = "1",
                             const std::string& caller = "John Caller") {
  return Joined({ReceiptPostedLines(node, caller), ChargePostedLines(node), {": Finished!"}});
}

// The line that follows an error line the system caused: the host path of
// the file or directory and the system's reason for it.
inline std::string ReasonLine(const std::string& path,
                              const std::string& reason = "No such file or directory") {
  return "! " + path + ": " + reason;
}
// What a run shows for a report that is not at path (its host path).
inline Lines MissingReportLines(const std::string& report, const std::string& path) {
  return {": Reading " + report + " ...", "! Error opening " + report, ReasonLine(path)};
}

struct ReadBack {
  std::string from, to, subject, date, time;
  bool private_flag = false, local_flag = false, unscanned = false;
  Lines lines;
};

// The header fields of the message the base has just read (ReadHeader done).
inline ReadBack HeaderFields(msgbase::MessageBase& base) {
  ReadBack m;
  m.from = base.GetSenderName();
  m.to = base.GetRecipientName();
  m.subject = base.GetSubjectText();
  m.date = base.GetDateText();
  m.time = base.GetTimeText();
  m.private_flag = base.GetPrivateFlag();
  m.local_flag = base.GetLocalFlag();
  m.unscanned = base.GetUnscannedFlag();
  return m;
}

// Message `number` of the existing base (type letter and the path
// SetBasePath takes) as its format reads it back: the header fields, and the
// text line by line up to its end (at most 100 lines, so that a text without
// an end cannot hold the test up).
inline ReadBack ReadMessage(char letter, const std::string& base_path, int32_t number) {
  msgbase::RegisterAllFormats();
  std::string area(1, letter);
  area += base_path;
  msgbase::BaseHandle base;
  ReadBack m;
  EXPECT_TRUE(msgbase::MakeBase(base, area)) << area;
  if (!base) return m;
  EXPECT_EQ(base->OpenBase(), 0) << area;
  base->SetPosition(number);
  base->ReadHeader();
  EXPECT_EQ(base->GetMsgNumber(), number) << area;
  m = HeaderFields(*base);
  base->BeginTextRead();
  for (int i = 0; i < 100 && !base->AtTextEnd(); ++i) m.lines.push_back(base->ReadLine(79));
  EXPECT_EQ(base->CloseBase(), 0) << area;
  return m;
}

// The lines a message of the run reads back as: the PID kludge, the report,
// an empty line, the tear line, and the empty lines that end the text (one
// in JAM; two in *.MSG and Squish, which store a NUL behind the text).
inline Lines WithClosing(const Lines& report, int final_empty_lines) {
  Lines lines = {"\x01PID: Ravenquill 1.01"};
  lines.insert(lines.end(), report.begin(), report.end());
  lines.insert(lines.end(), {"", "--- Ravenquill 1.01"});
  lines.insert(lines.end(), static_cast<size_t>(final_empty_lines), "");
  return lines;
}

// "MM-DD-YY" as the subjects write it, "MM/DD/YY".
inline std::string Slashed(const std::string& date) {
  return date.substr(0, 2) + "/" + date.substr(3, 2) + "/" + date.substr(6, 2);
}

// A message of the run: private, local and unscanned, its subject the
// prefix and the message's date.
inline void ExpectPostedMessage(const ReadBack& m, const std::string& from, const std::string& to,
                                const std::string& subject_prefix, const Lines& lines) {
  EXPECT_EQ(m.from, from);
  EXPECT_EQ(m.to, to);
  EXPECT_EQ(m.subject, subject_prefix + Slashed(m.date));
  EXPECT_TRUE(m.private_flag);
  EXPECT_TRUE(m.local_flag);
  EXPECT_TRUE(m.unscanned);
  EXPECT_EQ(m.lines, lines);
}

inline void ExpectReceipt(const ReadBack& m, const Lines& lines) {
  ExpectPostedMessage(m, "Jane Sysop", "John Caller", "Receipt for ", lines);
}

inline void ExpectCharge(const ReadBack& m, const Lines& lines) {
  ExpectPostedMessage(m, "Ravenquill", "Jane Sysop", "New Charge on ", lines);
}

}  // namespace rvquil_test
