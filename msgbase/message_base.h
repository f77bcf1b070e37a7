// The one interface through which the program reaches a message base,
// whatever its format. The operations keep their fixed order; the formats
// (*.MSG directories, JAM, Squish) derive from it and fill them all.
//
// Status results are 16-bit: 0 = success, otherwise a DOS code or a code of
// the format. Nothing throws. Message numbers are 32-bit, 0 = no message.
// Message text is bytes: CR (13) ends a line, LF is not a line end, a line
// starting with byte 1 is a kludge line.
#pragma once

#include <cstdint>
#include <string>

#include "support/address.h"

namespace msgbase {

// The control bytes of message text.
constexpr char kTextCr = '\r';                         // 13: ends a line
constexpr char kTextLf = '\n';                         // 10: no line end; readers drop it
constexpr char kTextSoftCr = static_cast<char>(0x8D);  // a soft line end: readers end a line
constexpr char kKludgeMark = '\x01';                   // ^A: the first byte of a kludge line

// The kind of area a message is written into. SetMailKind takes a 16-bit
// value and keeps its low 8 bits (MailKindOf); a value other than these
// three is kept as it is and means none of them.
enum class MailKind : uint8_t { kLocal = 0, kEcho = 1, kNet = 2 };
inline MailKind MailKindOf(uint16_t kind) { return static_cast<MailKind>(kind & 0xFF); }

class MessageBase {
 public:
  // Destroy: closes what is still open as the format requires and releases
  // the work buffers.
  virtual ~MessageBase();

  virtual void SetBasePath(const std::string& path) = 0;
  virtual uint16_t OpenBase() = 0;
  virtual uint16_t CloseBase() = 0;
  virtual uint16_t CreateBase(uint16_t max_msgs, uint16_t keep_days) = 0;
  virtual bool BaseExists() = 0;
  virtual bool LockBase();
  virtual bool UnlockBase();

  // Composing: header fields of the message begun with BeginNewMessage.
  virtual void SetDestAddress(const support::FidoAddress& address) = 0;
  virtual void SetOrigAddress(const support::FidoAddress& address) = 0;
  virtual void SetSenderName(const std::string& name) = 0;
  virtual void SetRecipientName(const std::string& name) = 0;
  virtual void SetSubjectText(const std::string& subject) = 0;
  virtual void SetCostValue(uint16_t cost);
  virtual void SetReplyToNum(int32_t number) = 0;
  virtual void SetFirstReplyNum(int32_t number) = 0;
  virtual void SetDateText(const std::string& date) = 0;  // "MM-DD-YY"
  virtual void SetTimeText(const std::string& time) = 0;  // "HH:MM"
  virtual void SetLocalFlag(bool on) = 0;
  virtual void SetHoldFlag(bool on) = 0;
  virtual void SetReceivedFlag(bool on) = 0;
  virtual void SetPrivateFlag(bool on) = 0;
  virtual void SetCrashFlag(bool on) = 0;
  virtual void SetDirectFlag(bool on) = 0;
  virtual void SetKillSentFlag(bool on) = 0;
  virtual void SetSentFlag(bool on) = 0;
  virtual void SetFileAttachFlag(bool on) = 0;
  virtual void SetReceiptReqFlag(bool on) = 0;
  virtual void SetAuditReqFlag(bool on) = 0;
  virtual void SetIsReceiptFlag(bool on) = 0;
  virtual void SetFileReqFlag(bool on) = 0;

  // Composing: the text.
  virtual void PutText(const std::string& text) = 0;
  virtual void PutChar(char ch) = 0;
  virtual void PutLine(const std::string& text) = 0;
  // Default: PutLine(line).
  virtual void PutKludge(const std::string& line);
  // Stores the composed message under the next free number; nonzero means
  // the save cannot be counted on: the message is not in the base, or (a
  // failed release of the base lock) is but may not have reached the server.
  virtual uint16_t SaveMessage() = 0;

  // Reading the text of the current message.
  virtual char ReadChar() = 0;
  virtual bool AtTextEnd() = 0;
  virtual std::string ReadLine(uint16_t max_len) = 0;
  virtual std::string GetMsgIdText();
  // Default: ReadLine, skipping kludge lines (a kludge that is the last line
  // of the text is returned).
  virtual std::string ReadBodyLine(uint16_t max_len);
  virtual bool LineWasCut();

  // Reading the header of the current message.
  virtual std::string GetSenderName() = 0;
  virtual std::string GetRecipientName() = 0;
  virtual std::string GetSubjectText() = 0;
  virtual uint16_t GetCostValue();
  virtual std::string GetDateText() = 0;
  virtual std::string GetTimeText() = 0;
  virtual int32_t GetReplyToNum() = 0;
  virtual int32_t GetFirstReplyNum() = 0;
  virtual int32_t GetNextReplyNum();
  virtual void SetNextReplyNum(int32_t number);
  virtual int32_t GetMsgNumber() = 0;
  virtual void GetOrigAddress(support::FidoAddress& address) = 0;
  virtual void GetDestAddress(support::FidoAddress& address) = 0;
  virtual bool GetLocalFlag() = 0;
  virtual bool GetHoldFlag() = 0;
  virtual bool GetCrashFlag() = 0;
  virtual bool GetDirectFlag() = 0;
  virtual bool GetKillSentFlag() = 0;
  virtual bool GetSentFlag() = 0;
  virtual bool GetFileAttachFlag() = 0;
  virtual bool GetReceiptReqFlag() = 0;
  virtual bool GetAuditReqFlag() = 0;
  virtual bool GetIsReceiptFlag() = 0;
  virtual bool GetFileReqFlag() = 0;
  virtual bool GetReceivedFlag() = 0;
  virtual bool GetPrivateFlag() = 0;
  virtual bool GetDeletedFlag() = 0;
  virtual bool GetUnscannedFlag() = 0;
  virtual int32_t GetDisplayNumber() = 0;

  // Positioning.
  virtual void SetPosition(int32_t number) = 0;
  virtual void ReadHeader() = 0;
  virtual void BeginTextRead() = 0;
  virtual void BeginNewMessage() = 0;
  virtual void SeekFrom(int32_t number) = 0;
  virtual void SeekNextMsg() = 0;
  virtual void SeekPrevMsg() = 0;
  virtual bool PositionValid() = 0;

  // Mail scan for messages to name or alias not yet received.
  virtual void BeginMailScan(const std::string& name, const std::string& alias) = 0;
  virtual void NextMailScan() = 0;
  virtual bool MailScanHit() = 0;

  virtual int32_t GetHighestNumber() = 0;
  virtual void SetMailKind(uint16_t kind) = 0;  // MailKindOf(kind)
  virtual uint16_t GetSubAreaNum() = 0;
  virtual void RewriteHeader() = 0;
  virtual void DeleteMessage() = 0;
  virtual void SetUnscannedFlag(bool on);
  virtual int32_t CountMessages() = 0;
  virtual int32_t GetLastReadFor(int32_t user_key) = 0;
  virtual void SetLastReadFor(int32_t user_key, int32_t number) = 0;
  // Default: GetMsgNumber.
  virtual int32_t GetOrdinal();
  virtual int32_t GetTextPosition() = 0;
  virtual void SetTextPosition(int32_t position) = 0;
  // Default: the number of the highest existing message.
  virtual int32_t GetActiveCount();

 protected:
  // Set by ReadLine: true when the line returned was cut, false when it
  // ended at a CR. JAM's PutChar also sets it while composing.
  bool line_flag_ = false;
};

}  // namespace msgbase
