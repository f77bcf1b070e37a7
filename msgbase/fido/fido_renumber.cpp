#include "msgbase/fido/fido_renumber.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "msgbase/fido/msg_date.h"
#include "msgbase/fido/msg_header.h"
#include "msgbase/fido/msg_number_set.h"
#include "support/file_access.h"
#include "support/text.h"
#include "support/timestamp.h"

using support::FileExists;
using support::TextToLong;

namespace msgbase {

namespace {

constexpr size_t kBasePathChars = 110;
constexpr const char* kJournalName = "UPKEEP.RVQ";
constexpr const char* kJournalTempName = "UPKEEP.NEW";
constexpr const char* kJournalHead = "RVQ-UPKEEP 1";
constexpr const char* kLastReadName = "LASTREAD.NX";
constexpr uint16_t kMaxLastReadBytes = 65534;

struct Move {
  int32_t from = 0;
  int32_t to = 0;
  uint16_t reply_to = 0;
  uint16_t first_reply = 0;
};

struct Journal {
  std::vector<int32_t> deletes;
  std::vector<Move> moves;
  std::vector<uint16_t> last_read;
  bool has_last_read = false;
};

std::string Num(int64_t n) { return std::to_string(n); }

uint16_t ReadWord(const std::string& name, uint16_t offset, uint16_t& value) {
  uint8_t bytes[2] = {};
  const uint16_t code = support::ReadFileAt(name, bytes, 2, offset);
  value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return code;
}

uint16_t WriteWord(const std::string& name, uint16_t offset, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return support::WriteFileAt(name, bytes, 2, offset);
}

std::string JournalText(const Journal& j) {
  std::ostringstream text;
  text << kJournalHead << '\n';
  for (int32_t n : j.deletes) text << "D " << n << '\n';
  for (const Move& m : j.moves) {
    text << "M " << m.from << ' ' << m.to << ' ' << m.reply_to << ' ' << m.first_reply << '\n';
  }
  if (j.has_last_read) {
    text << 'L';
    for (uint16_t w : j.last_read) text << ' ' << w;
    text << '\n';
  }
  text << "E\n";
  return text.str();
}

bool ParseJournal(const std::string& text, Journal& j) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kJournalHead) return false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    char kind = 0;
    fields >> kind;
    if (kind == 'E') return true;
    if (kind == 'D') {
      int32_t n = 0;
      if (!(fields >> n)) return false;
      j.deletes.push_back(n);
    } else if (kind == 'M') {
      Move m;
      if (!(fields >> m.from >> m.to >> m.reply_to >> m.first_reply)) return false;
      j.moves.push_back(m);
    } else if (kind == 'L') {
      j.has_last_read = true;
      uint16_t w = 0;
      while (fields >> w) j.last_read.push_back(w);
    } else {
      return false;
    }
  }
  return false;  // no end line: not a whole journal
}

// The message numbers after the moves that were made: old -> new.
using NumberMap = std::map<int32_t, int32_t>;

uint16_t MapLink(const NumberMap& numbers, uint16_t link) {
  if (link == 0) return 0;
  const auto found = numbers.find(link);
  // A link to a message not in the base would point at another one once
  // the numbers move: it is cleared.
  return found == numbers.end() ? 0 : static_cast<uint16_t>(found->second);
}

// A last-read number v becomes the new number of the newest message at or
// below v (0 when there is none).
uint16_t MapLastRead(const NumberMap& numbers, uint16_t v) {
  auto above = numbers.upper_bound(v);
  if (above == numbers.begin()) return 0;
  return static_cast<uint16_t>(std::prev(above)->second);
}

// Which moves were made before a cut, where both names of one may hold a
// file: a later move, made too, put its message under the old number
// (3 -> 2, then 4 -> 3). Each move's target is its place 1..n, so that
// later move is the one whose target is the old number; worked out from
// the last move back, once, as only a cut leaves such a pair.
std::vector<bool> MadeBeforeCut(const std::string& dir, const std::vector<Move>& moves) {
  std::map<int32_t, size_t> by_target;
  for (size_t k = 0; k < moves.size(); ++k) by_target[moves[k].to] = k;
  std::vector<bool> made(moves.size(), false);
  for (size_t k = moves.size(); k-- > 0;) {
    const Move& m = moves[k];
    if (m.from == m.to || !FileExists(MessageFileName(dir, m.to))) continue;
    const auto later = by_target.find(m.from);
    made[k] = !FileExists(MessageFileName(dir, m.from)) ||
              (later != by_target.end() && later->second > k && made[later->second]);
  }
  return made;
}

// Applies the journal, as often as it takes: deletes what is still there,
// makes each rename not made yet until one meets a file under its target
// that it did not put there, then writes links and last-read words from
// the values the journal holds.
uint16_t Apply(const std::string& dir, const Journal& j, int32_t& moved) {
  for (int32_t n : j.deletes) {
    const std::string name = MessageFileName(dir, n);
    if (FileExists(name)) {
      const uint16_t code = dos::DeleteFile(name);
      if (code != 0 && code != dos::kFileNotFound) return code;
    }
  }
  NumberMap numbers;
  for (const Move& m : j.moves) numbers[m.from] = m.from;
  bool stopped = false;
  std::vector<bool> made;  // worked out at the first move whose both names hold a file
  for (size_t k = 0; k < j.moves.size() && !stopped; ++k) {
    const Move& m = j.moves[k];
    if (m.from == m.to) continue;  // in its place; kept for its links
    const std::string from = MessageFileName(dir, m.from);
    const std::string to = MessageFileName(dir, m.to);
    const bool from_there = FileExists(from);
    const bool to_there = FileExists(to);
    if (to_there && from_there && made.empty()) made = MadeBeforeCut(dir, j.moves);
    if (to_there && (!from_there || made[k])) {
      numbers[m.from] = m.to;  // moved before the cut
    } else if (to_there) {
      stopped = true;  // a save took the number: it stays, and so does the rest
    } else if (from_there) {
      const uint16_t code = dos::RenameFile(from, to);
      if (code == dos::kAccessDenied && FileExists(to)) {
        stopped = true;
      } else if (code != 0) {
        return code;
      } else {
        numbers[m.from] = m.to;
        ++moved;
      }
    } else {
      numbers.erase(m.from);  // gone meanwhile
    }
  }
  if (const uint16_t code = dos::SyncDirectoryOf(dir + kLastReadName); code != 0) return code;
  for (const Move& m : j.moves) {
    const auto at = numbers.find(m.from);
    if (at == numbers.end()) continue;
    const std::string name = MessageFileName(dir, at->second);
    const uint16_t reply = MapLink(numbers, m.reply_to);
    const uint16_t first = MapLink(numbers, m.first_reply);
    if (reply != m.reply_to) {
      if (const uint16_t code = WriteWord(name, msg::kReplyToOffset, reply); code != 0) return code;
    }
    if (first != m.first_reply) {
      if (const uint16_t code = WriteWord(name, msg::kFirstReplyOffset, first); code != 0) {
        return code;
      }
    }
  }
  if (j.has_last_read && !j.last_read.empty()) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : j.last_read) {
      const uint16_t mapped = MapLastRead(numbers, w);
      bytes.push_back(static_cast<uint8_t>(mapped & 0xFF));
      bytes.push_back(static_cast<uint8_t>(mapped >> 8));
    }
    const uint16_t code = support::WriteFileHead(dir + kLastReadName, bytes.data(),
                                                 static_cast<uint16_t>(bytes.size()));
    if (code != 0) return code;
  }
  return 0;
}

uint16_t ReadJournal(const std::string& name, Journal& j, bool& whole) {
  const int32_t size = support::FileSizeOf(name);
  whole = false;
  if (size < 0) return dos::kFileNotFound;
  std::string text(static_cast<size_t>(size), '\0');
  support::BinaryFile file;
  uint16_t code = support::OpenRecordFile(file, name, support::kOpenReadOnlyDenyNone, 1);
  for (size_t done = 0; code == 0 && done < text.size();) {
    const auto piece = static_cast<uint16_t>(std::min<size_t>(text.size() - done, 0xFFFF));
    uint16_t got = 0;
    code = support::ReadRecords(file, text.data() + done, piece, got);
    if (code == 0 && got == 0) code = dos::kReadFault;
    done += got;
  }
  static_cast<void>(support::CloseBinaryFile(file));  // read only
  if (code == 0) whole = ParseJournal(text, j);
  return code;
}

uint16_t FinishJournal(const std::string& dir, int32_t& moved) {
  const std::string name = dir + kJournalName;
  if (!FileExists(name)) return 0;
  Journal j;
  bool whole = false;
  uint16_t code = ReadJournal(name, j, whole);
  if (code == dos::kFileNotFound) return 0;
  if (code != 0) return code;
  // A journal is renamed into place whole; one that does not read is not
  // ours to act on, and stays for the sysop.
  if (!whole) return kUpkeepDamaged;
  code = Apply(dir, j, moved);
  if (code == 0) code = dos::DeleteFile(name);
  if (code == 0) code = dos::SyncDirectoryOf(name);
  return code;
}

// The journal written under UPKEEP.NEW (a leftover of a cut is not a
// message nor a compose file, and goes now), made durable, and renamed into
// place, which never replaces: a journal there is another upkeep's.
uint16_t PlaceJournal(const std::string& dir, const Journal& j) {
  const std::string temp = dir + kJournalTempName;
  if (FileExists(temp)) static_cast<void>(dos::DeleteFile(temp));  // the create tells
  dos::Handle handle = dos::kNoHandle;
  uint16_t code = dos::CreateNewFile(temp, handle);
  if (code != 0) return code;
  const std::string text = JournalText(j);
  code = dos::WriteFile(handle, text.data(), static_cast<uint32_t>(text.size()));
  if (code == 0) code = dos::SyncFile(handle);
  const uint16_t closed = dos::CloseFile(handle);
  if (code == 0) code = closed;
  if (code == 0) code = dos::RenameFile(temp, dir + kJournalName);
  if (code != 0) static_cast<void>(dos::DeleteFile(temp));  // ours; nothing refers to it
  if (code == 0) code = dos::SyncDirectoryOf(dir + kJournalName);
  return code;
}

int64_t WrittenAt(const std::string& name, bool& known) {
  uint8_t field[msg::kDateTimeSize + 1] = {};
  known = support::ReadFileAt(name, field, msg::kDateTimeSize, msg::kDateTimeOffset) == 0;
  std::string date;
  std::string time;
  const std::string text(reinterpret_cast<const char*>(field));
  if (!known || !msg::ParseDateField(text, date, time)) {
    known = false;
    return 0;
  }
  support::DateTimeRec rec;
  const int32_t year = TextToLong(date.substr(6, 2));
  rec.year = static_cast<uint16_t>(year + (year < 80 ? 2000 : 1900));
  rec.month = static_cast<uint16_t>(TextToLong(date.substr(0, 2)));
  rec.day = static_cast<uint16_t>(TextToLong(date.substr(3, 2)));
  rec.hour = static_cast<uint16_t>(TextToLong(time.substr(0, 2)));
  rec.minute = static_cast<uint16_t>(TextToLong(time.substr(3, 2)));
  return support::DateTimeToUnix(rec);
}

}  // namespace

uint16_t FinishFidoUpkeep(const std::string& base_dir) {
  int32_t moved = 0;
  return FinishJournal(base_dir, moved);
}

UpkeepReport UpkeepFidoBase(const std::string& base_path, const UpkeepRequest& request) {
  UpkeepReport report;
  std::string dir = base_path.substr(0, kBasePathChars);
  support::AddBackslash(dir);
  int32_t moved = 0;
  if (const uint16_t code = FinishJournal(dir, moved); code != 0) {
    report.code = code;
    report.error = "an interrupted purge or renumber cannot be finished (code " + Num(code) + ")";
    return report;
  }
  MsgNumberSet set;
  set.ScanDirectory(dir);
  std::vector<int32_t> numbers;
  for (int32_t n = MsgNumberSet::kFirstNumber; n <= MsgNumberSet::kLastNumber; ++n) {
    if (set.Present(n)) numbers.push_back(n);
  }
  report.messages = static_cast<int32_t>(numbers.size());
  Journal j;
  std::vector<int32_t> kept;
  const int64_t now = support::PackedToUnix(support::CurrentPackedTime());
  int64_t beyond_keep = request.keep > 0 ? report.messages - request.keep : 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t n = numbers[i];
    bool drop = false;
    // The newest message always stays: saves number after it.
    if (request.purge && i + 1 < numbers.size()) {
      const bool too_many = beyond_keep-- > 0;
      bool known = false;
      const int64_t written = WrittenAt(MessageFileName(dir, n), known);
      const bool too_old =
          request.days > 0 && known && written < now - int64_t{request.days} * kSecondsPerDay;
      drop = too_many || too_old;
    }
    if (drop) {
      j.deletes.push_back(n);
    } else {
      kept.push_back(n);
    }
    if (request.progress && i % 1000 == 999) {
      request.progress(static_cast<int64_t>(i + 1), report.messages);
    }
  }
  report.purged = static_cast<int32_t>(j.deletes.size());
  report.kept = static_cast<int32_t>(kept.size());
  if (request.renumber) {
    for (size_t i = 0; i < kept.size(); ++i) {
      const auto to = static_cast<int32_t>(i + 1);
      Move m{.from = kept[i], .to = to};
      const std::string name = MessageFileName(dir, m.from);
      if (ReadWord(name, msg::kReplyToOffset, m.reply_to) != 0 ||
          ReadWord(name, msg::kFirstReplyOffset, m.first_reply) != 0) {
        report.code = kUpkeepDamaged;
        report.error = "message " + Num(m.from) + " cannot be read; nothing was changed";
        return report;
      }
      j.moves.push_back(m);
      if (m.from != to) ++report.renumbered;
    }
    const int32_t size = support::FileSizeOf(dir + kLastReadName);
    if (size > 0 && size <= kMaxLastReadBytes && report.renumbered > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      if (support::ReadFileHead(dir + kLastReadName, bytes.data(), static_cast<uint16_t>(size)) ==
          0) {
        j.has_last_read = true;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
          j.last_read.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
      }
    }
  }
  if (report.renumbered == 0) j.moves.clear();
  if (request.dry_run || (j.deletes.empty() && j.moves.empty())) return report;
  if (const uint16_t code = PlaceJournal(dir, j); code != 0) {
    report.code = code;
    report.error = "the journal cannot be written (code " + Num(code) + "); nothing was changed";
    return report;
  }
  if (const uint16_t code = FinishJournal(dir, moved); code != 0) {
    report.code = code;
    report.error = "the journal cannot be applied (code " + Num(code) +
                   "); the next program on the base finishes it";
    return report;
  }
  report.changed = true;
  if (request.renumber) report.renumbered = moved;
  return report;
}

}  // namespace msgbase
