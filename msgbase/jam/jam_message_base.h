// A JAM message base: four files that share a base path, ".JHR" (base header,
// then message headers), ".JDT" (texts), ".JDX" (one index entry per number)
// and ".JLR" (last-read records). Writers serialise on a lock of byte 0 of
// the .JHR and re-read the base header under it; readers take no lock.
//
// The object keeps one current message: the one being composed, or the one
// whose header was read last. Failures of operations without a result are
// kept in the status word (status()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "msgbase/base_formats.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_spill.h"
#include "msgbase/message_base.h"
#include "support/date_time.h"
#include "support/file_access.h"

namespace msgbase {

// Codes of this format beside the DOS codes.
constexpr uint16_t kJamLockFailed = 5;        // the base lock was not obtained
constexpr uint16_t kJamBadRecord = 13;        // a record without its signature or outside its file
constexpr uint16_t kJamNoBlock = 500;         // a work block could not be had
constexpr uint16_t kJamNoHeaderLoaded = 501;  // no header of the current message is at hand

constexpr uint32_t kJamTextBufferSize = 4001;
constexpr uint32_t kJamTextKeep = 4000;    // characters the text buffer keeps while composing
constexpr uint32_t kJamIndexWindow = 500;  // index entries cached
constexpr uint32_t kJamKludgeRoom = 2001;
constexpr size_t kJamBasePathMax = 124;

// What RepairBase found and mended; all zero when the base was sound.
struct JamRepairs {
  // Side files (.jdt, .jdx, .jlr) that OpenBase made empty: a cut inside
  // the base's creation had kept its header file without them.
  int side_files_made = 0;
  // Index entries taken off the end because they lead to no whole message
  // (a part of an entry counts as one): the torn tail of a save cut short.
  uint32_t torn_entries = 0;
  // The active count was counted again, and what it was before and after.
  bool recounted = false;
  uint32_t count_before = 0;
  uint32_t count_after = 0;
  // The index entries that stay.
  uint32_t entries = 0;
  bool Mended() const {
    return side_files_made != 0 || torn_entries != 0 || count_before != count_after;
  }
};

// When RepairBase counts the active messages again: only where the files
// show the trace of a save cut short (the torn tail above, or headers past
// the last message's header: a save cut after its header), or always.
enum class JamRecount { kWhenTraced, kAlways };

// final: ReadLine's ReadChar calls then bind at compile time.
class JamMessageBase final : public MessageBase {
 public:
  // A whole object; nullptr when it or a work buffer cannot be had
  // (jam_format.cpp).
  static std::unique_ptr<JamMessageBase> Make();

  JamMessageBase();
  ~JamMessageBase() override;
  JamMessageBase(const JamMessageBase&) = delete;
  JamMessageBase& operator=(const JamMessageBase&) = delete;

  // False when a work buffer could not be had; such an object must not be used.
  bool HasBuffers() const;
  // The file error or format code of the last step that records one.
  uint16_t status() const { return status_; }

  void SetBasePath(const std::string& path) override;
  // Opens the header, text and index files. A base whose header file holds
  // a whole base header gets a missing text, index or last-read file made
  // empty first (a cut inside CreateBase can leave the header file alone).
  uint16_t OpenBase() override;
  uint16_t CloseBase() override;
  uint16_t CreateBase(uint16_t max_msgs, uint16_t keep_days) override;
  bool BaseExists() override;
  bool LockBase() override;
  bool UnlockBase() override;

  // Mends what a cut save or creation leaves (ours, or another program's
  // that does not sync), on an open base, under the base lock (taken and
  // given back here; nested when the caller holds it): index entries at the
  // end that lead to no whole message are taken off, and the active count
  // is counted again as recount says. A whole message, deleted or not, is
  // never removed or rewritten; unreferenced bytes stay where they are.
  // Every save runs the same step with kWhenTraced; rvqmsg fix may ask
  // kAlways. done tells what was mended (side files made by OpenBase
  // included). 0, kJamLockFailed, or the code of the first failed read or
  // write; the base header is written at the unlock as far as the repair
  // went.
  uint16_t RepairBase(JamRecount recount, JamRepairs& done);
  // What RepairBase would mend, told in would, with nothing written and no
  // lock taken (rvqmsg fix --dry-run, and its plan before it writes). 0, or
  // the code of the first failed read.
  uint16_t JudgeRepair(JamRecount recount, JamRepairs& would);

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
  void PutKludge(const std::string& kludge) override;
  uint16_t SaveMessage() override;

  char ReadChar() override;
  bool AtTextEnd() override;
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
  int32_t GetNextReplyNum() override;
  void SetNextReplyNum(int32_t number) override;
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
  int32_t CountMessages() override;
  int32_t GetLastReadFor(int32_t user_key) override;
  void SetLastReadFor(int32_t user_key, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;
  int32_t GetActiveCount() override;

 private:
  std::string FileName(const char* extension) const;
  void SetAttribute(uint32_t bit, bool on);
  bool HasAttribute(uint32_t bit) const { return (header_.attribute & bit) != 0; }
  void CloseFiles();
  // FinishInterruptedSwap on this base's files (support/base_swap.h).
  uint16_t FinishSwap();
  // Times LockBase opens the base again after a swap before it gives up.
  static constexpr int kReopenLimit = 3;

  // Composing (jam_compose.cpp, jam_save.cpp).
  void AddSubfield(uint16_t id, std::string_view data);
  uint16_t SpillBufferedText();
  void DiscardSpill();
  // The date written of the composed message, from its date and time.
  uint32_t DateWritten() const;
  uint16_t AppendText();
  // header_position receives where the header went (the header file's size
  // before the save).
  uint16_t AppendHeader(uint32_t& header_position);
  uint16_t WriteIndexEntry(uint32_t entry_position, uint32_t header_position);
  // Counts the saved message in the base header on disk, then writes the
  // index entry that makes it part of the base (Save's commit, jam_save.cpp).
  uint16_t CommitMessage(uint32_t entry_position, uint32_t header_position, bool durable);
  // Writes the base header copy to offset 0 of the header file.
  uint16_t WriteBaseHeader();
  // Opens a text or index file of the base, made empty first when it is
  // missing (a cut inside the creation): the header file is whole.
  uint16_t OpenSideFile(support::BinaryFile& file, const char* extension, uint8_t mode,
                        uint16_t record_size);

  // Index and seeking (jam_index.cpp).
  int64_t BaseNumber() const { return base_header_.base_msg_num; }
  void DropIndexWindow();
  uint16_t FetchIndexEntry(int64_t number, JamIndexEntry& entry);
  // The entry leads to a whole message header (signature and fixed part in
  // the header file, past the base header, its text inside the text file),
  // read into header; whole is false for an empty entry and for the torn
  // tail a power cut can leave. The code of a failed read (whole then says
  // nothing).
  uint16_t LeadsToHeader(const JamIndexEntry& entry, JamMsgHeader& header, bool& whole);
  // RepairBase's step, the lock held (jam_repair.cpp). entries is the
  // index's count afterwards.
  // With mend false it only judges: done tells, nothing is written.
  uint16_t MendTornTail(JamRecount recount, JamRepairs& done, uint32_t& entries, bool mend = true);
  uint16_t CountActive(uint32_t entries, uint32_t& active);
  // For the seeks: the entry of number is not empty, and, when it is the
  // last, not torn (LeadsToHeader) or not readable now.
  bool IsMessageAt(int32_t number, const JamIndexEntry& entry);

  // Reading (jam_read.cpp).
  uint16_t LoadHeaderAt(uint32_t offset);
  void ClearReadFields();
  void InterpretSubfields();
  void AddKludgeLine(const std::string& line);
  uint32_t LoadedSubfieldBytes() const;

  // Where the text and the index window start while they hold nothing of
  // the file: before any position, so that no lookup finds itself inside.
  static constexpr int32_t kNoTextWindow = -10;
  static constexpr int64_t kNoIndexWindow = -30;

  // Work buffers, obtained with the object.
  std::unique_ptr<uint8_t[]> header_buffer_;  // fixed part, then subfields
  std::unique_ptr<uint8_t[]> index_buffer_;   // raw window of the .JDX
  std::unique_ptr<uint8_t[]> text_buffer_;    // composed text or a .JDT window
  // The .JHR's first 1024 bytes as read when opening and under each lock,
  // and their fields decoded (the reserved bytes stay in the bytes only):
  // a base header written goes out with the reserved bytes as read.
  uint8_t base_header_bytes_[kJamBaseHeaderSize] = {};
  JamBaseHeader base_header_;

  uint16_t status_ = 0;
  support::BinaryFile header_file_;
  support::BinaryFile text_file_;
  support::BinaryFile index_file_;
  std::string base_path_;
  std::string disk_extension_;  // the .jhr's extension as found; "" for a new base
  int side_files_made_ = 0;     // by the last OpenBase

  JamMsgHeader header_;         // decoded fixed part of the header buffer
  uint32_t header_loaded_ = 0;  // bytes of the header buffer read from the file
  int32_t loaded_number_ = 0;   // the message whose header is in the buffer, 0 none

  support::FidoAddress dest_;
  support::FidoAddress orig_;
  std::string sender_;
  std::string recipient_;
  std::string subject_;
  // While composing, the date and the time are those of compose_time_ (a
  // clock reading) until SetDateText or SetTimeText give their texts.
  std::string date_text_;
  std::string time_text_;
  support::PackedDateTime compose_time_ = 0;
  bool date_from_clock_ = false;
  bool time_from_clock_ = false;
  int32_t current_ = 0;

  std::string scan_name_;
  std::string scan_alias_;
  uint32_t scan_name_crc_ = kJamNoCrc;
  uint32_t scan_alias_crc_ = kJamNoCrc;

  // Composing: characters put, characters moved out of the text buffer into
  // the spill (past the first 4000), and the first failure of the spill (it
  // fails the save).
  int32_t text_count_ = 0;
  int32_t spill_count_ = 0;
  JamSpill spill_;
  uint16_t compose_error_ = 0;

  // Reading: the next position (negative inside the kludge text), the text
  // of the current message and the bytes of the .JDT held in the buffer.
  int32_t text_pos_ = 0;
  int32_t text_start_ = 0;
  int32_t text_end_ = -1;
  int32_t window_start_ = kNoTextWindow;
  uint32_t window_len_ = 0;

  MailKind mail_kind_ = MailKind::kLocal;
  int32_t lock_count_ = 0;
  int64_t index_start_ = kNoIndexWindow;
  uint32_t index_count_ = 0;
  std::string kludge_text_;
};

}  // namespace msgbase
