// A *.MSG message base: one file per message in a directory, named after its
// number (27.MSG), holding the 190-byte header of msg_header.h and the text.
//
// A new message is composed in an unnamed file in the base directory and
// linked in under its number by SaveMessage: one change of the directory.
// Where the file system offers no unnamed files (FUSE, older file systems)
// it is composed in a file with a unique temporary name and renamed into
// place instead. Either way it appears whole or not at all. No lock is
// taken: another writer is met by the collision check before the number is
// chosen (one rescan) and by the link or rename, which never replaces an
// existing file: the other message survives and the save tries the numbers
// after it, without scanning again, until one is free or the set ends.
// Numbers come from an in-memory set built by scanning the directory
// (msg_number_set.h). The base keeps one BufferedFile with a 4000-byte
// window, for the message composed and for the message being read.
//
// Status codes of this format: 200 no file for the current number, 500 the
// base directory does not exist, 1000 a message file would not open, 1001 no
// compose file could be made in the base directory (it is made under a
// unique name and opened in one step), 1002 nothing is being composed (the
// file open before would not let go, or the message was saved or discarded),
// 1003 no message number left in the set (all answered by SaveMessage except
// 200 and 1000, which only ReadHeader records).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "msgbase/fido/buffered_file.h"
#include "msgbase/fido/msg_header.h"
#include "msgbase/fido/msg_number_set.h"
#include "msgbase/message_base.h"

namespace msgbase {

constexpr uint16_t kFidoNoMessageFile = 200;
constexpr uint16_t kFidoNoBaseDir = 500;
constexpr uint16_t kFidoOpenFailed = 1000;
constexpr uint16_t kFidoNoTempName = 1001;
constexpr uint16_t kFidoComposeNotOpen = 1002;
constexpr uint16_t kFidoNoNumberLeft = 1003;

// final like the other formats: no class derives from a format.
class FidoMessageBase final : public MessageBase {
 public:
  static constexpr uint16_t kWindowSize = 4000;

  // nullptr when the work buffers cannot be had.
  static std::unique_ptr<FidoMessageBase> Make();
  // The same with a message file of the caller's (a derived BufferedFile in
  // tests); nullptr when file is, or has no window.
  static std::unique_ptr<FidoMessageBase> Make(std::unique_ptr<BufferedFile> file);

  // Closes a message being read and erases a compose file not saved.
  ~FidoMessageBase() override;

  // The directory: the first 110 characters, a backslash appended.
  void SetBasePath(const std::string& path) override;
  // Rebuilds the number set from the directory; 500 when it is missing.
  uint16_t OpenBase() override;
  uint16_t CloseBase() override;  // 0; files are closed by the destructor
  // Creates the directory path; 0 when it exists afterwards, else 1.
  uint16_t CreateBase(uint16_t max_msgs, uint16_t keep_days) override;
  bool BaseExists() override;

  // Composing. The setters write their header bytes straight into the open
  // file: the compose file, or the message being read (changed in place).
  void SetDestAddress(const support::FidoAddress& address) override;
  void SetOrigAddress(const support::FidoAddress& address) override;
  void SetSenderName(const std::string& name) override;
  void SetRecipientName(const std::string& name) override;
  void SetSubjectText(const std::string& subject) override;
  void SetCostValue(uint16_t cost) override;
  void SetReplyToNum(int32_t number) override;
  void SetFirstReplyNum(int32_t number) override;
  void SetDateText(const std::string& date) override;
  void SetTimeText(const std::string& time) override;
  void SetLocalFlag(bool on) override;
  void SetHoldFlag(bool on) override;
  void SetReceivedFlag(bool on) override;
  void SetPrivateFlag(bool on) override;
  void SetCrashFlag(bool on) override;
  // True writes the line ^AFLAGS DIR; false changes nothing.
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
  // Ends the text with a NUL and links the unnamed file in (or renames the
  // compose file) as one more than the highest number, or as the first
  // number after it that no other writer took meanwhile. 0 = saved;
  // 1001/1002 when no compose file was made, the file-system code when
  // writing it out or the link or rename failed for another reason than a
  // taken number, 1003 when the set has no number left.
  uint16_t SaveMessage() override;

  // Reading the text of the current message (after ReadHeader).
  char ReadChar() override;
  bool AtTextEnd() override;
  // Wraps at the last blank within max_len (at most 254); always moves on,
  // so a reader looping until AtTextEnd ends on any text.
  std::string ReadLine(uint16_t max_len) override;
  std::string GetMsgIdText() override;

  std::string GetSenderName() override;
  std::string GetRecipientName() override;
  std::string GetSubjectText() override;
  uint16_t GetCostValue() override;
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
  bool GetDeletedFlag() override;    // no file for the current number
  bool GetUnscannedFlag() override;  // always true
  int32_t GetDisplayNumber() override;

  void SetPosition(int32_t number) override;
  // Opens the current number's file (read-only when it will not open for
  // writing), reads the addresses, the date and the kludge lines.
  void ReadHeader() override;
  void BeginTextRead() override;
  // Discards a compose file not saved and makes a new one, stamped with one
  // reading of the clock.
  void BeginNewMessage() override;
  void SeekFrom(int32_t number) override;
  void SeekNextMsg() override;
  void SeekPrevMsg() override;
  bool PositionValid() override;

  void BeginMailScan(const std::string& name, const std::string& alias) override;
  void NextMailScan() override;
  bool MailScanHit() override;

  int32_t GetHighestNumber() override;
  void SetMailKind(uint16_t kind) override;  // MailKind::kNet writes address kludges
  uint16_t GetSubAreaNum() override;
  void RewriteHeader() override;  // nothing: the setters wrote already
  void DeleteMessage() override;
  int32_t CountMessages() override;
  // The word of user_key in LASTREAD.NX; 0 when missing.
  int32_t GetLastReadFor(int32_t user_key) override;
  // Extends LASTREAD.NX with zeros as needed and stores the low 16 bits.
  void SetLastReadFor(int32_t user_key, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // Outcome of the last BeginNewMessage or ReadHeader (0, 200, 1000, 1001,
  // 1002); no operation answers it.
  uint16_t status() const { return status_; }

 private:
  // Tests reach SetDefaultZone and SkipKludgeStart, which no caller uses.
  friend class FidoMessageBaseTestPeer;

  explicit FidoMessageBase(std::unique_ptr<BufferedFile> file);

  // This format's own operations, in their order; nothing outside the class
  // calls them.
  void SetDefaultZone(uint16_t zone);
  // At the text position: over one LF, then over one ^A.
  void SkipKludgeStart();
  // The parsers take a kludge line without its ^A; each acts only on its
  // own keyword.
  void ParseMsgIdLine(const std::string& line);
  void ParseIntlLine(const std::string& line);
  void ParsePointLines(const std::string& line);
  void ParseFlagsLine(const std::string& line);
  // One text line: a leading LF is dropped, a ^A line goes to the parsers.
  void ParseKludgeLine(const std::string& line);
  // Reads the date field into the date and time texts; false when it fits
  // no layout.
  bool ParseHeaderDate();
  // Header byte access in the open file; 0 or empty when nothing is open.
  uint16_t ReadHeaderWord(uint16_t offset);
  uint8_t ReadHeaderByte(uint16_t offset);
  std::string ReadHeaderText(uint16_t offset, uint8_t max_len);

  // Header writes: true when the bytes reached the window. A failure while
  // composing is remembered, so that SaveMessage never stores a message
  // with bytes missing.
  bool WriteHeaderBytes(int32_t offset, const void* bytes, uint16_t count);
  void WriteHeaderWord(uint16_t offset, uint16_t value);
  void WriteHeaderText(uint16_t offset, const std::string& text, uint8_t max_chars);
  bool ReadBytesAt(int32_t offset, void* bytes, uint16_t count, uint16_t& got);
  void NoteComposeFailure();
  void SetAttributeBit(uint16_t bit, bool on);
  bool GetAttributeBit(uint16_t bit);
  // Ends the text so far with a CR unless it is empty or ends with one.
  void EndLineForKludge();
  void DiscardComposeFile();
  // Renames the closed compose file to message n, or to the numbers after
  // it while each is taken; n is the last number tried. 0 = stored, 1003
  // when the set ends first, otherwise the rename's code.
  uint16_t RenameIntoPlace(int32_t& n);
  // The same for the unnamed file, by links (the window written out first).
  uint16_t LinkIntoPlace(int32_t& n);
  // Makes the file to compose in: unnamed where the directory allows it.
  bool MakeComposeFile();
  void CloseReadFile();
  void ScanKludgeLines();
  std::string LastReadFileName() const;
  std::string CurrentFileName() const;

  std::unique_ptr<BufferedFile> file_;
  int32_t text_pos_ = msg::kHeaderSize;
  std::string compose_name_;  // empty for an unnamed file
  bool composing_ = false;
  // The base directory refused an unnamed file: compose files from then on.
  bool unnamed_refused_ = false;
  bool reading_ = false;
  uint16_t status_ = 0;
  uint16_t compose_error_ = 0;  // first failed write while composing
  std::string base_path_;
  support::FidoAddress dest_;
  support::FidoAddress orig_;
  int32_t text_end_ = 0;
  uint16_t default_zone_ = 1;
  std::string date_text_;
  std::string time_text_;
  bool at_text_end_ = false;
  int32_t current_ = 0;
  std::string scan_name_;
  std::string scan_alias_;
  MailKind mail_kind_ = MailKind::kLocal;
  MsgNumberSet numbers_;
  // Kept per object: only one base is open at a time in this system.
  bool direct_ = false;
  std::string msg_id_;
};

}  // namespace msgbase
