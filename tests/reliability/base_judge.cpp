/*
 * Judges a message base in two separate ways. ReadWholeBase walks it through the format's own
 * reader and gives back the messages, while CheckBaseOnDisk examines the stored files and gives
 * back findings as text. CheckBaseOnDisk looks the letter up in the format table, runs the
 * matching entry of kOwnJudges if there is one, then the table row's checker unless that entry has
 * already run it. The judges append to one shared list of errors and mostly carry on after a
 * finding, so a single call can report several problems.
 */
#include "tests/reliability/base_judge.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "msgbase/jam/jam_records.h"
#include "msgbase/opener.h"
#include "msgbase/squish/squish_check.h"
#include "tests/testkit/temp_dir.h"

using msgbase::BaseFormat;
using msgbase::FindBaseFormat;
using msgbase::kJamIndexEntrySize;

namespace reliability {

namespace fs = std::filesystem;

std::string FormatName(char letter) {
  const BaseFormat* format = FindBaseFormat(letter);
  return format != nullptr ? msgbase::BaseFormatTag(*format) : "Unknown";
}

// An unknown letter is treated like a format whose path names files, so the result is still a
// usable path and no null row is read.
std::string BasePathIn(char letter, const std::string& dir, const std::string& name) {
  const BaseFormat* format = FindBaseFormat(letter);
  return format != nullptr && !format->path_names_file ? dir + "/" : dir + "/" + name;
}

// An empty kludge adds nothing, not even a lone CR, but an empty line does add its CR: no kludge
// with the lines "a" and "" gives "a\r\r".
std::string ComposedText(const std::string& kludge, const std::vector<std::string>& lines) {
  std::string text;
  if (!kludge.empty()) text += kludge + "\r";
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

// Failures come back in the reading, not as exceptions or assertions here. A base that does not
// open leaves only open_status set and errors empty, so callers should test ok() and not errors
// alone. When a bound stops the walk, the messages read so far are kept, with an error that makes
// ok() false.
BaseReading ReadWholeBase(char letter, const std::string& base_path, size_t max_messages,
                          size_t max_text) {
  BaseReading reading;
  msgbase::BaseHandle base;
  if (!msgbase::MakeBase(base, std::string(1, letter) + base_path)) {
    // A nonzero status marks the reading as unopened even though OpenBase was never called.
    reading.open_status = 0xFFFF;
    reading.errors.push_back("no base object for " + base_path);
    return reading;
  }
  reading.open_status = base->OpenBase();
  if (reading.open_status != 0) {
    msgbase::ReleaseBase(base);
    return reading;
  }
  // Numbers must rise strictly from here, so the first message must be at least 1. This also ends
  // a walk that circles: after 1, 2, 3, a step back to 2 is reported and stops the loop.
  int32_t previous = 0;
  base->SeekFrom(1);
  while (base->PositionValid()) {
    // Tested only while another message is there, so a base of exactly max_messages messages
    // passes.
    if (reading.messages.size() >= max_messages) {
      reading.errors.push_back("more than " + std::to_string(max_messages) + " messages");
      break;
    }
    StoredMessage m;
    // JAM answers the number of the header last read: read it first.
    base->ReadHeader();
    base->BeginTextRead();
    m.number = base->GetMsgNumber();
    if (m.number <= previous) {
      reading.errors.push_back("the walk went from message " + std::to_string(previous) + " to " +
                               std::to_string(m.number));
      break;
    }
    previous = m.number;
    m.sender = base->GetSenderName();
    m.recipient = base->GetRecipientName();
    m.subject = base->GetSubjectText();
    while (!base->AtTextEnd()) {
      // The closing NUL is still in the text at this point and counts towards max_text. Reaching
      // the bound ends this text only: the cut message is stored and the walk goes on to the next
      // one.
      if (m.text.size() >= max_text) {
        reading.errors.push_back("message " + std::to_string(m.number) + ": no text end within " +
                                 std::to_string(max_text) + " bytes");
        break;
      }
      m.text += base->ReadChar();
    }
    // *.MSG and Squish store one NUL behind the text and give it back.
    if (letter != 'J' && !m.text.empty() && m.text.back() == '\0') m.text.pop_back();
    reading.messages.push_back(m);
    base->SeekNextMsg();
  }
  uint16_t closed = base->CloseBase();
  if (closed != 0) reading.errors.push_back("CloseBase answered " + std::to_string(closed));
  msgbase::ReleaseBase(base);
  return reading;
}

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void SplitBasePath(const std::string& base_path, std::string& dir, std::string& stem) {
  size_t cut = base_path.find_last_of("/\\");
  dir = cut == std::string::npos ? "." : base_path.substr(0, cut);
  stem = cut == std::string::npos ? base_path : base_path.substr(cut + 1);
}

// Accepts one to nine digits followed by .msg in any letter case. Nine digits give at most
// 999999999, which fits an int32_t, so std::stoi cannot overflow. number is written only when the
// answer is true.
bool IsMessageName(const std::string& name, int32_t& number) {
  std::string lower = Lower(name);
  if (lower.size() < 5 || lower.substr(lower.size() - 4) != ".msg") return false;
  std::string digits = lower.substr(0, lower.size() - 4);
  if (digits.empty() || digits.size() > 9) return false;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  number = std::stoi(digits);
  return true;
}

void CheckFido(const std::string& base_path, const DiskCheck& check,
               std::vector<std::string>& errors) {
  std::string dir = base_path;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::error_code ec;
  // Keyed by value, not by name, so 1.msg and 01.msg both become 1 and are reported as the same
  // message stored twice.
  std::map<int32_t, std::string> numbers;
  // If the directory cannot be opened, the error_code form gives an empty range, so the loop is
  // skipped and ec is reported below.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    int32_t number = 0;
    if (IsMessageName(name, number)) {
      auto [it, fresh] = numbers.emplace(number, name);
      if (!fresh)
        errors.push_back("message " + std::to_string(number) + " is there twice: " + it->second +
                         " and " + name);
      uintmax_t size = entry.file_size(ec);
      if (size < 190) {
        errors.push_back(name + " holds " + std::to_string(size) +
                         " bytes, less than a message header");
      }
    } else if (Lower(name) == "lastread.nx") {
      // the last-read file
    } else if (!check.allow_stray_files) {
      errors.push_back("a file that is no message: " + name);
    }
  }
  if (ec) errors.push_back("the directory " + dir + " cannot be read");
}

void CheckJam(const std::string& base_path, const DiskCheck& check,
              std::vector<std::string>& errors) {
  std::string dir, stem;
  SplitBasePath(base_path, dir, stem);
  std::string jhr_name = testkit::FindHostFile(dir, stem + msgbase::kJamHeaderExt);
  std::string jdx_name = testkit::FindHostFile(dir, stem + msgbase::kJamIndexExt);
  std::string jdt_name = testkit::FindHostFile(dir, stem + msgbase::kJamTextExt);
  if (jhr_name.empty() || jdx_name.empty() || jdt_name.empty()) {
    errors.push_back("a file of the JAM base " + base_path + " is missing");
    return;
  }
  std::string jhr = testkit::ReadHostFile(jhr_name), jdx = testkit::ReadHostFile(jdx_name);
  // The size is enough, because texts are only checked for lying inside the file; their bytes are
  // never read here.
  uintmax_t jdt_size = fs::file_size(jdt_name);
  // Must come before the decoding below, which reads a whole base header from the buffer.
  if (jhr.size() < msgbase::kJamBaseHeaderSize) {
    errors.push_back("the header file holds " + std::to_string(jhr.size()) + " bytes");
    return;
  }
  // Does no bounds check of its own; each caller first makes sure that the whole record lies
  // inside the string.
  auto bytes = [](const std::string& s, size_t at) {
    return reinterpret_cast<const uint8_t*>(s.data()) + at;
  };
  msgbase::JamBaseHeader base_header;
  msgbase::DecodeJamBaseHeader(bytes(jhr, 0), base_header);
  if (!msgbase::HasJamSignature(base_header.signature))
    errors.push_back("the base header has no signature");
  if (jdx.size() % kJamIndexEntrySize != 0) {
    errors.push_back("the index file holds " + std::to_string(jdx.size()) +
                     " bytes, not whole entries");
  }
  uint32_t live = 0;
  std::set<uint32_t> header_offsets;
  // Takes whole entries only, so a partial one at the end, already reported above, is never
  // decoded.
  for (size_t i = 0; (i + 1) * kJamIndexEntrySize <= jdx.size(); ++i) {
    msgbase::JamIndexEntry entry;
    msgbase::DecodeJamIndexEntry(bytes(jdx, i * kJamIndexEntrySize), entry);
    // Deleting writes 0xFFFFFFFF into both fields; the name CRC alone says
    // nothing (an empty recipient name has the CRC 0xFFFFFFFF too).
    if (entry.IsEmpty()) continue;
    // An entry's position gives its message number: with a base number of 1, the third entry (i =
    // 2) is message 3. Empty entries are skipped but still take up a number.
    uint32_t number = base_header.base_msg_num + static_cast<uint32_t>(i);
    std::string what = "message " + std::to_string(number) + " (header at " +
                       std::to_string(entry.header_offset) + ")";
    // Widened to 64 bits because a damaged offset near 0xFFFFFFFF would wrap round in 32 bits and
    // seem to fit. The subfield and text checks below widen for the same reason.
    if (entry.header_offset < msgbase::kJamBaseHeaderSize ||
        uint64_t{entry.header_offset} + msgbase::kJamMsgHeaderSize > jhr.size()) {
      errors.push_back(what + ": the header lies outside the header file of " +
                       std::to_string(jhr.size()) + " bytes");
      continue;
    }
    if (!header_offsets.insert(entry.header_offset).second) {
      errors.push_back(what + ": another index entry points at the same header");
    }
    msgbase::JamMsgHeader header;
    msgbase::DecodeJamMsgHeader(bytes(jhr, entry.header_offset), header);
    if (!msgbase::HasJamSignature(header.signature)) {
      errors.push_back(what + ": no header signature there");
      continue;
    }
    if (header.attribute & msgbase::kJamAttrDeleted) continue;  // deleted, kept in the index
    // Counted before the remaining checks, so a message with a wrong number or overlong text is
    // still live. An entry whose header is out of range or unsigned is not, and may therefore also
    // show up as a wrong active count.
    ++live;
    if (header.msg_num != number) {
      errors.push_back(what + ": the header there is message " + std::to_string(header.msg_num));
    }
    if (uint64_t{entry.header_offset} + msgbase::kJamMsgHeaderSize + header.subfield_len >
        jhr.size()) {
      errors.push_back(what + ": its subfields run past the header file");
    }
    if (uint64_t{header.text_offset} + header.text_len > jdt_size) {
      errors.push_back(what + ": its text runs past the text file of " + std::to_string(jdt_size) +
                       " bytes");
    }
  }
  if (!check.allow_lagging_counters && base_header.active_msgs != live) {
    errors.push_back("the active count is " + std::to_string(base_header.active_msgs) + ", " +
                     std::to_string(live) + " index entries are live");
  }
}

void CheckSquish(const std::string& base_path, const DiskCheck& check,
                 std::vector<std::string>& errors) {
  msgbase::BaseCheckReport report = msgbase::CheckSquishBase(base_path);
  if (check.allow_lagging_counters) return;  // the checker judges chains and counters
  for (const std::string& e : report.problems) errors.push_back(e);
}

// The judges that read a format's files themselves. Every format is judged
// by its checker (the one of `rvqmsg check`, from its row) as well, unless
// its own judge is that checker.
struct OwnJudge {
  char letter;
  void (*check)(const std::string& base_path, const DiskCheck& check,
                std::vector<std::string>& errors);
  bool runs_checker;
};
constexpr OwnJudge kOwnJudges[] = {
    {'F', CheckFido, false}, {'J', CheckJam, false}, {'S', CheckSquish, true}};

// The structure checks of `rvqmsg check`, as a second judge.
void CheckWithRvqmsg(const BaseFormat& format, const std::string& base_path, const DiskCheck& check,
                     std::vector<std::string>& errors) {
  msgbase::BaseCheckReport report = format.checker(base_path);
  for (const std::string& p : report.problems) {
    // Matches the start of the checker's wording, so this text must change together with that
    // message, or lagging counters will be reported even where they are allowed.
    if (check.allow_lagging_counters && p.rfind("the base header counts", 0) == 0) continue;
    errors.push_back("rvqmsg check: " + p);
  }
}

}  // namespace

// An empty answer means no finding. A format without an entry in kOwnJudges is judged by its row's
// checker alone, so every row needs a callable checker unless its own judge sets runs_checker.
std::vector<std::string> CheckBaseOnDisk(char letter, const std::string& base_path,
                                         const DiskCheck& check) {
  std::vector<std::string> errors;
  const BaseFormat* format = FindBaseFormat(letter);
  if (format == nullptr) {
    errors.push_back("no such format");
    return errors;
  }
  const OwnJudge* judge =
      std::find_if(std::begin(kOwnJudges), std::end(kOwnJudges),
                   [&](const OwnJudge& j) { return j.letter == format->letter; });
  const bool judged = judge != std::end(kOwnJudges);
  if (judged) judge->check(base_path, check, errors);
  if (!judged || !judge->runs_checker) CheckWithRvqmsg(*format, base_path, check, errors);
  return errors;
}

// Shows the first max lines and counts the rest: 43 findings with max 40 give 40 lines and "... 3
// more".
std::string JoinLines(const std::vector<std::string>& lines, size_t max) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < max; ++i) out += "  " + lines[i] + "\n";
  if (lines.size() > max) out += "  ... " + std::to_string(lines.size() - max) + " more\n";
  return out;
}

}  // namespace reliability
