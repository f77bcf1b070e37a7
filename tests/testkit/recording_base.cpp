/*
 * Drives tests of message-base callers from memory: the opener's table gets a maker per type
 * letter, and each object that maker builds logs its calls and gives answers the test has set. An
 * Installation places the maker and its log under the letter; the maker finds that log again when
 * the opener calls it and hands it to the new RecordingBase. Operations open with a Call, which
 * writes the log line, then work on the object's draft and position or on the shared log. Composed
 * text, saved messages and message numbers live in the log, so bases sharing one log see each
 * other's.
 */
#include "tests/testkit/recording_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "msgbase/all_formats.h"
#include "support/address.h"

using support::FidoAddress;

namespace testkit {

namespace {

// The opener's makers are plain functions, so each letter gets a maker of
// its own that finds its log here.
std::array<std::shared_ptr<RecordingLog>, 26>& SlotLogs() {
  // Index 0 stands for 'A', so 'J' is slot 9. An empty pointer means that nothing is installed
  // under that letter. Being local to the function, the array is built on first use, whatever
  // order static objects elsewhere are set up in.
  static std::array<std::shared_ptr<RecordingLog>, 26> logs;
  return logs;
}

// The slot is a template argument because a plain function pointer carries no data: MakeInSlot<9>
// can only look in slot 9. The new base gets its own share of the log, so it goes on logging there
// after the installation has ended.
template <int Slot>
msgbase::MessageBase* MakeInSlot() {
  std::shared_ptr<RecordingLog> log = SlotLogs()[Slot];
  if (!log) return nullptr;
  // Logged before make_fails is looked at, so a refused attempt still shows as "Make" while made
  // stays 0.
  log->calls.push_back("Make");
  if (log->answers.make_fails) return nullptr;
  return new RecordingBase(log);
}

template <size_t... I>
constexpr std::array<msgbase::BaseMaker, 26> MakeMakers(std::index_sequence<I...>) {
  return {&MakeInSlot<static_cast<int>(I)>...};
}

constexpr std::array<msgbase::BaseMaker, 26> kSlotMakers =
    MakeMakers(std::make_index_sequence<26>());

// Only the type letters of the format table have a place in the opener's
// table.
std::optional<size_t> SlotOf(char letter) {
  const msgbase::BaseFormat* format = msgbase::FindBaseFormat(letter);
  if (format == nullptr) return std::nullopt;
  // Takes the letter from the format found, not from the argument, so a lower-case 'j' that finds
  // the J format also gives 9. The result indexes arrays of 26, which needs the table's letters to
  // lie in A to Z.
  return static_cast<size_t>(format->letter - 'A');
}

std::string Bool(bool on) { return on ? "true" : "false"; }
std::string Num(int64_t n) { return std::to_string(n); }
std::string Args(const char* name, const std::string& args) {
  return std::string(name) + "(" + args + ")";
}

}  // namespace

int RecordingLog::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::string RecordingLog::Joined() const {
  std::string out;
  for (const auto& line : calls) out += line + "\n";
  return out;
}

// With a letter that is no type, the test fails but the object stays usable: log() still refers to
// a log, the table is untouched, and the empty slot_ tells the destructor to restore nothing.
RecordingBase::Installation::Installation(char letter, std::shared_ptr<RecordingLog> log)
    : slot_(SlotOf(letter)),
      previous_(nullptr),
      log_(log ? std::move(log) : std::make_shared<RecordingLog>()) {
  if (!slot_) {
    ADD_FAILURE() << "a recording base goes under a format's type letter, not '" << letter << "'";
    return;
  }
  previous_ = msgbase::SetBaseMaker(letter, kSlotMakers[*slot_]);
  // Two installations under one letter use the same maker and differ only in the log, so the
  // covered log has to be kept as well as the covered maker.
  previous_log_ = SlotLogs()[*slot_];
  SlotLogs()[*slot_] = log_;
}

// Installations under one letter must end in the reverse order of their making, as nested scopes
// do. Otherwise the later one would put back the maker and log of one that has already ended.
RecordingBase::Installation::~Installation() {
  if (!slot_) return;
  msgbase::SetBaseMaker(static_cast<char>('A' + *slot_), previous_);
  SlotLogs()[*slot_] = previous_log_;
}

RecordingBase::Installation RecordingBase::Install(char letter, std::shared_ptr<RecordingLog> log) {
  return Installation(letter, std::move(log));
}

// Only a call arriving at depth 0 is logged. PutLine("ab") logs one line at depth 0; the PutText
// and PutChar calls inside it run at depth 1 or more and add none. The object must be a named
// local, since a temporary would end at once and let the inner calls be logged.
RecordingBase::Call::Call(RecordingBase& base, const std::string& line) : base_(base) {
  if (base_.depth_ == 0) base_.log_->calls.push_back(line);
  ++base_.depth_;
}

// Runs on every return path, so an early return cannot leave the depth raised and silence later
// calls.
RecordingBase::Call::~Call() { --base_.depth_; }

RecordingBase::RecordingBase(std::shared_ptr<RecordingLog> log) : log_(std::move(log)) {
  ++log_->made;
  ++log_->alive;
}

RecordingBase::~RecordingBase() {
  log_->calls.push_back("Destroy");
  --log_->alive;
}

void RecordingBase::SetBasePath(const std::string& path) {
  Call c(*this, Args("SetBasePath", path));
  path_ = path;
}

// The answer is read from the log at the time of the call, so a test may change it between two
// calls on the same base. Opening keeps no state: other operations work the same whether or not
// this was called.
uint16_t RecordingBase::OpenBase() {
  Call c(*this, "OpenBase");
  return log_->answers.open_base;
}

uint16_t RecordingBase::CloseBase() {
  Call c(*this, "CloseBase");
  return log_->answers.close_base;
}

uint16_t RecordingBase::CreateBase(uint16_t max_msgs, uint16_t keep_days) {
  Call c(*this, Args("CreateBase", Num(max_msgs) + "," + Num(keep_days)));
  return log_->answers.create_base;
}

bool RecordingBase::BaseExists() {
  Call c(*this, "BaseExists");
  return log_->answers.base_exists;
}

void RecordingBase::SetDestAddress(const FidoAddress& address) {
  Call c(*this, Args("SetDestAddress", support::AddressToText(address)));
  draft_.dest = address;
}

void RecordingBase::SetOrigAddress(const FidoAddress& address) {
  Call c(*this, Args("SetOrigAddress", support::AddressToText(address)));
  draft_.orig = address;
}

void RecordingBase::SetSenderName(const std::string& name) {
  Call c(*this, Args("SetSenderName", name));
  draft_.sender = name;
}

void RecordingBase::SetRecipientName(const std::string& name) {
  Call c(*this, Args("SetRecipientName", name));
  draft_.recipient = name;
}

void RecordingBase::SetSubjectText(const std::string& subject) {
  Call c(*this, Args("SetSubjectText", subject));
  draft_.subject = subject;
}

// Reply numbers are logged but not kept in the draft; the matching getters answer 0 whatever was
// set here.
void RecordingBase::SetReplyToNum(int32_t number) {
  Call c(*this, Args("SetReplyToNum", Num(number)));
}
void RecordingBase::SetFirstReplyNum(int32_t number) {
  Call c(*this, Args("SetFirstReplyNum", Num(number)));
}

void RecordingBase::SetDateText(const std::string& date) {
  Call c(*this, Args("SetDateText", date));
  draft_.date_text = date;
}

void RecordingBase::SetTimeText(const std::string& time) {
  Call c(*this, Args("SetTimeText", time));
  draft_.time_text = time;
}

// The name serves both as part of the log line ("Local" gives "SetLocalFlag(true)") and as the key
// in the draft's set. Getters look up the same spelling, and a mismatch would compile and simply
// read as false.
void RecordingBase::SetFlag(const char* name, bool on) {
  Call c(*this, Args((std::string("Set") + name + "Flag").c_str(), Bool(on)));
  if (on) {
    draft_.flags.insert(name);
  } else {
    draft_.flags.erase(name);
  }
}

bool RecordingBase::HasFlag(const char* name) const { return draft_.flags.count(name) > 0; }

void RecordingBase::SetLocalFlag(bool on) { SetFlag("Local", on); }
void RecordingBase::SetHoldFlag(bool on) { SetFlag("Hold", on); }
void RecordingBase::SetReceivedFlag(bool on) { SetFlag("Received", on); }
void RecordingBase::SetPrivateFlag(bool on) { SetFlag("Private", on); }
void RecordingBase::SetCrashFlag(bool on) { SetFlag("Crash", on); }
void RecordingBase::SetDirectFlag(bool on) { SetFlag("Direct", on); }
void RecordingBase::SetKillSentFlag(bool on) { SetFlag("KillSent", on); }
void RecordingBase::SetSentFlag(bool on) { SetFlag("Sent", on); }
void RecordingBase::SetFileAttachFlag(bool on) { SetFlag("FileAttach", on); }
void RecordingBase::SetReceiptReqFlag(bool on) { SetFlag("ReceiptReq", on); }
void RecordingBase::SetAuditReqFlag(bool on) { SetFlag("AuditReq", on); }
void RecordingBase::SetIsReceiptFlag(bool on) { SetFlag("IsReceipt", on); }
void RecordingBase::SetFileReqFlag(bool on) { SetFlag("FileReq", on); }
void RecordingBase::SetUnscannedFlag(bool on) { SetFlag("Unscanned", on); }

void RecordingBase::PutText(const std::string& text) {
  Call c(*this, Args("PutText", text));
  for (char ch : text) PutChar(ch);
}

void RecordingBase::PutChar(char ch) {
  // The cast keeps bytes above 127 positive where char is signed: byte 0x82 is logged as
  // PutChar(130), not as a negative number. A carriage return is PutChar(13).
  Call c(*this, Args("PutChar", Num(static_cast<uint8_t>(ch))));
  // The one place where composed text grows; PutText and PutLine both end up here.
  log_->text.push_back(ch);
}

void RecordingBase::PutLine(const std::string& text) {
  Call c(*this, Args("PutLine", text));
  PutText(text);
  PutChar('\r');
}

void RecordingBase::PutKludge(const std::string& line) {
  Call c(*this, Args("PutKludge", line));
  // The qualified call runs the inherited version, which comes back through this object's PutLine.
  // That happens inside the Call above, so the text is stored but only the PutKludge line is
  // logged.
  msgbase::MessageBase::PutKludge(line);
}

// Any status but 0 stores nothing and leaves the draft and text as they were. Success does not
// clear them either, so a second save without BeginNewMessage stores the same content again under
// the next number.
uint16_t RecordingBase::SaveMessage() {
  Call c(*this, "SaveMessage");
  uint16_t status = log_->answers.save_message;
  if (status == 0) {
    RecordedMessage saved = draft_;
    saved.text = log_->text;
    auto& numbers = log_->answers.numbers;
    // The last number plus one keeps the list ascending, as the seeks need: {2, 5} gives 6, an
    // empty list gives 1. The highest answer plays no part here.
    saved.number = numbers.empty() ? 1 : numbers.back() + 1;
    numbers.push_back(saved.number);
    log_->saved.push_back(std::move(saved));
  }
  return status;
}

char RecordingBase::ReadChar() {
  Call c(*this, "ReadChar");
  const std::string& text = log_->answers.read_text;
  // A '\0' also comes back when the text is used up; AtTextEnd tells that apart from a zero byte
  // in the text.
  return read_pos_ < text.size() ? text[read_pos_++] : '\0';
}

bool RecordingBase::AtTextEnd() {
  Call c(*this, "AtTextEnd");
  return read_pos_ >= log_->answers.read_text.size();
}

// Returns the next line without its CR. line_flag_ tells whether the line was cut at max_len: with
// "abcdef\r" and max_len 4 the first call gives "abcd" with the flag set, the second "ef" with it
// clear. Text that ends without a CR counts as a finished line.
std::string RecordingBase::ReadLine(uint16_t max_len) {
  Call c(*this, Args("ReadLine", Num(max_len)));
  const std::string& text = log_->answers.read_text;
  std::string line;
  line_flag_ = false;
  while (read_pos_ < text.size()) {
    // The CR is looked for before the length, so a line of exactly max_len characters still
    // consumes its CR and is not marked as cut. In the other order the next call would return an
    // extra empty line.
    if (text[read_pos_] == '\r') {
      ++read_pos_;
      return line;
    }
    if (line.size() >= max_len) {
      line_flag_ = true;
      return line;
    }
    line.push_back(text[read_pos_++]);
  }
  return line;
}

// This and the getters below for names, subject, date, time, addresses and flags read the draft,
// not the message at the current position. Moving to another message does not change them; the
// setters and BeginNewMessage do.
std::string RecordingBase::GetSenderName() {
  Call c(*this, "GetSenderName");
  return draft_.sender;
}

std::string RecordingBase::GetRecipientName() {
  Call c(*this, "GetRecipientName");
  return draft_.recipient;
}

std::string RecordingBase::GetSubjectText() {
  Call c(*this, "GetSubjectText");
  return draft_.subject;
}

std::string RecordingBase::GetDateText() {
  Call c(*this, "GetDateText");
  return draft_.date_text;
}

std::string RecordingBase::GetTimeText() {
  Call c(*this, "GetTimeText");
  return draft_.time_text;
}

int32_t RecordingBase::GetReplyToNum() {
  Call c(*this, "GetReplyToNum");
  return 0;
}

int32_t RecordingBase::GetFirstReplyNum() {
  Call c(*this, "GetFirstReplyNum");
  return 0;
}

int32_t RecordingBase::GetMsgNumber() {
  Call c(*this, "GetMsgNumber");
  // Answers 0 without a valid position, although position_ keeps its value for the next seek.
  return valid_ ? position_ : 0;
}

void RecordingBase::GetOrigAddress(FidoAddress& address) {
  Call c(*this, "GetOrigAddress");
  address = draft_.orig;
}

void RecordingBase::GetDestAddress(FidoAddress& address) {
  Call c(*this, "GetDestAddress");
  address = draft_.dest;
}

bool RecordingBase::GetLocalFlag() {
  Call c(*this, "GetLocalFlag");
  return HasFlag("Local");
}
bool RecordingBase::GetHoldFlag() {
  Call c(*this, "GetHoldFlag");
  return HasFlag("Hold");
}
bool RecordingBase::GetCrashFlag() {
  Call c(*this, "GetCrashFlag");
  return HasFlag("Crash");
}
bool RecordingBase::GetDirectFlag() {
  Call c(*this, "GetDirectFlag");
  return HasFlag("Direct");
}
bool RecordingBase::GetKillSentFlag() {
  Call c(*this, "GetKillSentFlag");
  return HasFlag("KillSent");
}
bool RecordingBase::GetSentFlag() {
  Call c(*this, "GetSentFlag");
  return HasFlag("Sent");
}
bool RecordingBase::GetFileAttachFlag() {
  Call c(*this, "GetFileAttachFlag");
  return HasFlag("FileAttach");
}
bool RecordingBase::GetReceiptReqFlag() {
  Call c(*this, "GetReceiptReqFlag");
  return HasFlag("ReceiptReq");
}
bool RecordingBase::GetAuditReqFlag() {
  Call c(*this, "GetAuditReqFlag");
  return HasFlag("AuditReq");
}
bool RecordingBase::GetIsReceiptFlag() {
  Call c(*this, "GetIsReceiptFlag");
  return HasFlag("IsReceipt");
}
bool RecordingBase::GetFileReqFlag() {
  Call c(*this, "GetFileReqFlag");
  return HasFlag("FileReq");
}
bool RecordingBase::GetReceivedFlag() {
  Call c(*this, "GetReceivedFlag");
  return HasFlag("Received");
}
bool RecordingBase::GetPrivateFlag() {
  Call c(*this, "GetPrivateFlag");
  return HasFlag("Private");
}
bool RecordingBase::GetDeletedFlag() {
  Call c(*this, "GetDeletedFlag");
  // DeleteMessage only leaves a log line, so no message ever reads as deleted.
  return false;
}
bool RecordingBase::GetUnscannedFlag() {
  Call c(*this, "GetUnscannedFlag");
  return HasFlag("Unscanned");
}

int32_t RecordingBase::GetDisplayNumber() {
  Call c(*this, "GetDisplayNumber");
  return GetMsgNumber();
}

bool RecordingBase::Exists(int32_t number) const {
  const auto& numbers = log_->answers.numbers;
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Accepts a number that is not present: the position is then invalid, but seeks still start from
// it. With {2, 5, 9}, SetPosition(6) and then SeekNextMsg reaches 9.
void RecordingBase::SetPosition(int32_t number) {
  Call c(*this, Args("SetPosition", Num(number)));
  position_ = number;
  valid_ = Exists(number);
}

void RecordingBase::ReadHeader() {
  Call c(*this, "ReadHeader");
  read_pos_ = 0;
}

void RecordingBase::BeginTextRead() {
  Call c(*this, "BeginTextRead");
  read_pos_ = 0;
}

// Clears the draft and also the composed text in the log, which other bases on that log share. The
// reading position and the current message stay.
void RecordingBase::BeginNewMessage() {
  Call c(*this, "BeginNewMessage");
  draft_ = RecordedMessage();
  log_->text.clear();
}

void RecordingBase::SeekFrom(int32_t number) {
  Call c(*this, Args("SeekFrom", Num(number)));
  // The position stays at number when nothing is found, so that
  // SeekPrevMsg then looks below it.
  position_ = number;
  // Finds the first number not below the one given, relying on ascending order. With {2, 5, 9},
  // SeekFrom(6) lands on 9; SeekFrom(10) finds nothing and stays at 10, from where SeekPrevMsg
  // reaches 9.
  valid_ = false;
  for (int32_t n : log_->answers.numbers) {
    if (n >= number) {
      position_ = n;
      valid_ = true;
      return;
    }
  }
}

// Looks for a number strictly above the position. Past the last message the position becomes
// invalid but does not move: from 9 in {2, 5, 9} it stays at 9, and SeekPrevMsg then gives 5.
void RecordingBase::SeekNextMsg() {
  Call c(*this, "SeekNextMsg");
  valid_ = false;
  for (int32_t n : log_->answers.numbers) {
    if (n > position_) {
      position_ = n;
      valid_ = true;
      return;
    }
  }
}

void RecordingBase::SeekPrevMsg() {
  Call c(*this, "SeekPrevMsg");
  const auto& numbers = log_->answers.numbers;
  valid_ = false;
  // Walks from the end, so the first number below the position is the nearest one.
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    if (*it < position_) {
      position_ = *it;
      valid_ = true;
      return;
    }
  }
}

bool RecordingBase::PositionValid() {
  Call c(*this, "PositionValid");
  return valid_;
}

// A scan finds nothing: the position is made invalid here, NextMailScan leaves it so, and
// MailScanHit answers false.
void RecordingBase::BeginMailScan(const std::string& name, const std::string& alias) {
  Call c(*this, Args("BeginMailScan", name + "," + alias));
  valid_ = false;
}

void RecordingBase::NextMailScan() { Call c(*this, "NextMailScan"); }

bool RecordingBase::MailScanHit() {
  Call c(*this, "MailScanHit");
  return false;
}

int32_t RecordingBase::GetHighestNumber() {
  Call c(*this, "GetHighestNumber");
  const auto& answers = log_->answers;
  // Zero counts as a chosen answer; only a negative value falls back to the list.
  if (answers.highest >= 0) return answers.highest;
  return answers.numbers.empty() ? 0 : answers.numbers.back();
}

void RecordingBase::SetMailKind(uint16_t kind) { Call c(*this, Args("SetMailKind", Num(kind))); }

uint16_t RecordingBase::GetSubAreaNum() {
  Call c(*this, "GetSubAreaNum");
  return 0;
}

void RecordingBase::RewriteHeader() { Call c(*this, "RewriteHeader"); }
// The number stays in the list, so the message can still be reached and is still counted.
void RecordingBase::DeleteMessage() { Call c(*this, "DeleteMessage"); }

int32_t RecordingBase::CountMessages() {
  Call c(*this, "CountMessages");
  return static_cast<int32_t>(log_->answers.numbers.size());
}

int32_t RecordingBase::GetLastReadFor(int32_t user_key) {
  Call c(*this, Args("GetLastReadFor", Num(user_key)));
  return 0;
}

void RecordingBase::SetLastReadFor(int32_t user_key, int32_t number) {
  Call c(*this, Args("SetLastReadFor", Num(user_key) + "," + Num(number)));
}

int32_t RecordingBase::GetTextPosition() {
  Call c(*this, "GetTextPosition");
  return static_cast<int32_t>(read_pos_);
}

void RecordingBase::SetTextPosition(int32_t position) {
  Call c(*this, Args("SetTextPosition", Num(position)));
  // A negative position becomes 0, since the cast would turn it into a huge offset. One past the
  // end is kept: reads then find the text used up, and GetTextPosition gives the same number back.
  read_pos_ = position < 0 ? 0 : static_cast<size_t>(position);
}

}  // namespace testkit
