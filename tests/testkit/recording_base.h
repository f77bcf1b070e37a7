// A message base for tests that records every call made on it, as one line
// of text each, into a log shared with the test, keeps the composed text and
// the messages saved, and answers BaseExists, CreateBase, OpenBase,
// CloseBase and SaveMessage as the test chose. It touches no file.
//
//   auto installed = testkit::RecordingBase::Install('J');
//   installed.log().answers.base_exists = false;
//   BaseHandle base;
//   OpenArea(base, "JC:\\MAIL\\USERS");   // C: is never touched
//   // installed.log().calls: "Make", "SetBasePath(C:\MAIL\USERS)",
//   //   "BaseExists", "CreateBase(200,10)", "OpenBase"
//
// Log lines: the operation's name, then its arguments in parentheses, comma
// separated: texts as given (raw bytes, a kludge keeps its byte 1), bools as
// true/false, numbers in decimal, addresses as zone:net/node[.point]. The
// maker adds "Make" and the destructor "Destroy". Calls an operation makes on
// the object itself (PutLine going through PutText and PutChar) are not
// logged; the defaults of MessageBase that the recording base keeps
// (ReadBodyLine, GetActiveCount, LockBase ...) are not logged themselves,
// but the operations they call are.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "msgbase/opener.h"

namespace testkit {

// What a recording base answers; set by the test before the calls.
struct RecordingAnswers {
  bool make_fails = false;    // the maker answers nullptr (no memory)
  bool base_exists = true;    // BaseExists
  uint16_t create_base = 0;   // CreateBase
  uint16_t open_base = 0;     // OpenBase
  uint16_t close_base = 0;    // CloseBase
  uint16_t save_message = 0;  // SaveMessage; 0 also stores the message
  // The reading side: the text every message reads as, the numbers of the
  // messages present (ascending; saved messages are added), and the highest
  // number answered (-1: the last of numbers, 0 when there is none).
  std::string read_text;
  std::vector<int32_t> numbers;
  int32_t highest = -1;
};

// One message as it stood when SaveMessage answered 0.
struct RecordedMessage {
  int32_t number = 0;
  std::string sender;
  std::string recipient;
  std::string subject;
  std::string date_text;
  std::string time_text;
  support::FidoAddress orig;
  support::FidoAddress dest;
  std::set<std::string> flags;  // names of the flags set: "Local", "Private", "Unscanned" ...
  std::string text;             // every byte put, CRs included
};

// Shared by the test and every base made while installed.
struct RecordingLog {
  RecordingAnswers answers;
  std::vector<std::string> calls;
  std::string text;  // text composed since BeginNewMessage
  std::vector<RecordedMessage> saved;
  int made = 0;   // objects built
  int alive = 0;  // built and not yet destroyed

  // How many log lines are exactly call.
  int Count(const std::string& call) const;
  bool Has(const std::string& call) const { return Count(call) > 0; }
  // The log lines joined with '\n', for readable failure messages.
  std::string Joined() const;
};

class RecordingBase : public msgbase::MessageBase {
 public:
  // Puts recording bases into the opener's table for one letter (F, J or S,
  // either case) for as long as it lives, then restores the maker that was
  // there. Several letters may share one log.
  class Installation {
   public:
    Installation(char letter, std::shared_ptr<RecordingLog> log);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
    RecordingLog& log() { return *log_; }
    std::shared_ptr<RecordingLog> shared_log() const { return log_; }

   private:
    std::optional<size_t> slot_;  // none for a letter that is not a type
    msgbase::BaseMaker previous_;
    std::shared_ptr<RecordingLog> log_;
    std::shared_ptr<RecordingLog> previous_log_;  // of an installation this one covers
  };

  // A fresh log unless one is given.
  static Installation Install(char letter, std::shared_ptr<RecordingLog> log = nullptr);

  explicit RecordingBase(std::shared_ptr<RecordingLog> log);
  ~RecordingBase() override;

  const std::string& base_path() const { return path_; }

  void SetBasePath(const std::string& path) override;
  uint16_t OpenBase() override;
  uint16_t CloseBase() override;
  uint16_t CreateBase(uint16_t max_msgs, uint16_t keep_days) override;
  bool BaseExists() override;

  void SetDestAddress(const support::FidoAddress& address) override;
  void SetOrigAddress(const support::FidoAddress& address) override;
  void SetSenderName(const std::string& name) override;
  void SetRecipientName(const std::string& name) override;
  void SetSubjectText(const std::string& subject) override;
  void SetReplyToNum(int32_t number) override;
  void SetFirstReplyNum(int32_t number) override;
  void SetDateText(const std::string& date) override;
  void SetTimeText(const std::string& time) override;
  void SetLocalFlag(bool on) override;
  void SetHoldFlag(bool on) override;
  void SetReceivedFlag(bool on) override;
  void SetPrivateFlag(bool on) override;
  void SetCrashFlag(bool on) override;
  void SetDirectFlag(bool on) override;
  void SetKillSentFlag(bool on) override;
  void SetSentFlag(bool on) override;
  void SetFileAttachFlag(bool on) override;
  void SetReceiptReqFlag(bool on) override;
  void SetAuditReqFlag(bool on) override;
  void SetIsReceiptFlag(bool on) override;
  void SetFileReqFlag(bool on) override;

  void PutText(const std::string& text) override;
  void PutChar(char ch) override;
  void PutLine(const std::string& text) override;
  // Logged, then the default of MessageBase (PutLine), as *.MSG and Squish do.
  void PutKludge(const std::string& line) override;
  uint16_t SaveMessage() override;

  char ReadChar() override;
  bool AtTextEnd() override;
  std::string ReadLine(uint16_t max_len) override;

  std::string GetSenderName() override;
  std::string GetRecipientName() override;
  std::string GetSubjectText() override;
  std::string GetDateText() override;
  std::string GetTimeText() override;
  int32_t GetReplyToNum() override;
  int32_t GetFirstReplyNum() override;
  int32_t GetMsgNumber() override;
  void GetOrigAddress(support::FidoAddress& address) override;
  void GetDestAddress(support::FidoAddress& address) override;
  bool GetLocalFlag() override;
  bool GetHoldFlag() override;
  bool GetCrashFlag() override;
  bool GetDirectFlag() override;
  bool GetKillSentFlag() override;
  bool GetSentFlag() override;
  bool GetFileAttachFlag() override;
  bool GetReceiptReqFlag() override;
  bool GetAuditReqFlag() override;
  bool GetIsReceiptFlag() override;
  bool GetFileReqFlag() override;
  bool GetReceivedFlag() override;
  bool GetPrivateFlag() override;
  bool GetDeletedFlag() override;
  bool GetUnscannedFlag() override;
  int32_t GetDisplayNumber() override;

  void SetPosition(int32_t number) override;
  void ReadHeader() override;
  void BeginTextRead() override;
  void BeginNewMessage() override;
  void SeekFrom(int32_t number) override;
  void SeekNextMsg() override;
  void SeekPrevMsg() override;
  bool PositionValid() override;

  void BeginMailScan(const std::string& name, const std::string& alias) override;
  void NextMailScan() override;
  bool MailScanHit() override;

  int32_t GetHighestNumber() override;
  void SetMailKind(uint16_t kind) override;
  uint16_t GetSubAreaNum() override;
  void RewriteHeader() override;
  void DeleteMessage() override;
  // Logged and kept with the message (the default ignores it).
  void SetUnscannedFlag(bool on) override;
  int32_t CountMessages() override;
  int32_t GetLastReadFor(int32_t user_key) override;
  void SetLastReadFor(int32_t user_key, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

 private:
  // Logs a call unless it comes from inside another logged call.
  class Call {
   public:
    Call(RecordingBase& base, const std::string& line);
    ~Call();

   private:
    RecordingBase& base_;
  };

  void SetFlag(const char* name, bool on);
  bool HasFlag(const char* name) const;
  bool Exists(int32_t number) const;

  std::shared_ptr<RecordingLog> log_;
  int depth_ = 0;
  std::string path_;
  RecordedMessage draft_;
  int32_t position_ = 0;
  bool valid_ = false;
  size_t read_pos_ = 0;
};

}  // namespace testkit
