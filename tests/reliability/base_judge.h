// Judges a message base after many writers, faults or kills: reads every
// message back through the MessageBase interface, and checks what lies on
// disk as each format requires (*.MSG: one file per message and no compose
// file; JAM: the active count and every index entry's header; Squish: the
// format's own checker), with the checks of `rvqmsg check` as a second judge. Answers findings as
// texts, so that a test can show all of them; takes no lock, so call it while nobody writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"

namespace reliability {

// The type letters of every format of the format table, for parameterised
// tests and loops over the formats: a new row is tested at once.
inline constexpr auto kFormatLetters = msgbase::kBaseFormatLetters;
std::string FormatName(char letter);  // BaseFormatTag: "MSG", "JAM", "Squish"
// Names the cases of a suite parameterised by format letter after their
// format: INSTANTIATE_TEST_SUITE_P(..., ValuesIn(kFormatLetters), FormatParamName()).
struct FormatParamName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return FormatName(info.param);
  }
};

// The path SetBasePath gets for a base kept in dir: dir itself (with a
// trailing separator) where the format's path names a directory (*.MSG),
// dir + "/" + name where it names the base's files (JAM, Squish).
std::string BasePathIn(char letter, const std::string& dir, const std::string& name = "USERS");

// The text as composed: the kludge line (if any) and every line, each ended
// by CR. This is what each format gives back through ReadChar (JAM turns the
// kludge into a header field and back; *.MSG and Squish keep the closing NUL
// they store, which ReadWholeBase takes off).
std::string ComposedText(const std::string& kludge, const std::vector<std::string>& lines);

struct StoredMessage {
  int32_t number = 0;
  std::string sender, recipient, subject;
  std::string text;  // every byte ReadChar gives, without the closing NUL
};

struct BaseReading {
  uint16_t open_status = 0;  // OpenBase's answer; nothing is read unless 0
  std::vector<StoredMessage> messages;
  std::vector<std::string> errors;  // a walk that went backwards, a text without end ...
  bool ok() const { return open_status == 0 && errors.empty(); }
};

// Opens the existing base (creating nothing) and reads every message from
// the lowest number up: header fields and the whole text. Bounded: at most
// max_messages messages and max_text bytes of text each.
BaseReading ReadWholeBase(char letter, const std::string& base_path, size_t max_messages = 100000,
                          size_t max_text = 1 << 20);

struct DiskCheck {
  // *.MSG: files that are neither messages nor the last-read file (compose
  // files a killed run left) are allowed.
  bool allow_stray_files = false;
  // JAM and Squish: counters and the frame chains may lag behind what the
  // index shows (a writer killed between its writes); only what readers go
  // by (index, headers, texts) is checked then.
  bool allow_lagging_counters = false;
};

// What lies on disk, as the format requires; empty when all is well.
std::vector<std::string> CheckBaseOnDisk(char letter, const std::string& base_path,
                                         const DiskCheck& check = {});

// Joins findings for a failure message.
std::string JoinLines(const std::vector<std::string>& lines, size_t max = 40);

}  // namespace reliability
