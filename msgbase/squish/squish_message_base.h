// SquishMessageBase: the MessageBase of a Squish base, the files base.SQD
// (header and frames), base.SQI (index) and base.SQL (last-read values).
//
// The object keeps a copy of the base header and the whole index in memory.
// Every save, delete and header rewrite takes the lock on byte 0 of the .SQD
// for its own duration (unless the caller holds it through LockBase),
// re-reads header and index under it and writes what changed back before
// releasing it: the index in place, then the header, then the index cut to
// its length. A save writes its frame whole before anything points at it.
// Reading takes no lock.
//
// Codes of this format besides the DOS and file-layer ones: 5 the lock was not
// had, 100 no index file (OpenBase), 176 CreateBase on an open base, 300 the
// index file could not be positioned, 999 no room for the index table, 1001 a
// base header this format cannot use, 1002 a damaged base (frames or index
// that do not fit the data file); nothing is written on a damaged base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "msgbase/base_formats.h"
#include "msgbase/message_base.h"
#include "msgbase/squish/squish_format.h"
#include "msgbase/squish/squish_free_cache.h"
#include "msgbase/squish/squish_index_table.h"
#include "msgbase/squish/squish_records.h"
#include "msgbase/squish/squish_save_undo.h"
#include "support/file_access.h"

namespace msgbase {

constexpr uint16_t kSquishLockFailed = 5;
constexpr uint16_t kSquishNoIndexFile = 100;
constexpr uint16_t kSquishBaseIsOpen = 176;
constexpr uint16_t kSquishIndexSeekFailed = 300;
constexpr uint16_t kSquishNoIndexTable = 999;
constexpr uint16_t kSquishBadHeader = 1001;
constexpr uint16_t kSquishDamaged = 1002;

// final: ReadLine's ReadChar calls then bind at compile time.
// What the repair of a torn tail makes of a base (squish_repair.h).
struct SquishTailRepair {
  bool torn = false;        // something would change
  int32_t kept = 0;         // the messages that stay
  SquishBaseHeader header;  // the base header afterwards
  bool link_cut = false;    // the last kept frame's forward link is ended
};

class SquishMessageBase final : public MessageBase {
 public:
  // A whole object; nullptr when its memory cannot be had (squish_format.cpp).
  static std::unique_ptr<SquishMessageBase> Make();

  SquishMessageBase();
  ~SquishMessageBase() override;
  SquishMessageBase(const SquishMessageBase&) = delete;
  SquishMessageBase& operator=(const SquishMessageBase&) = delete;

  // The MessageBase operations, in their order. SetCostValue, PutKludge,
  // GetMsgIdText, ReadBodyLine, GetCostValue, GetNextReplyNum and
  // SetNextReplyNum are the MessageBase defaults.
  // The expanded path; only an extension of the last component is cut off.
  void SetBasePath(const std::string& path) override;
  // 0 open; 100 no index file; 1001 a header length or frame-header size
  // this format cannot use (the data file is then closed again); otherwise
  // the file code.
  uint16_t OpenBase() override;
  // Closes both files; what the copies hold reaches the files only through
  // UnlockBase. 0.
  uint16_t CloseBase() override;
  // Missing directories, then empty .SQI and .SQL when missing, then the
  // 256-byte .SQD, which appears whole under its name and never replaces
  // one that exists (that base stays as it is, and the answer is 0). The
  // base is not opened. 176 when this object has it open.
  uint16_t CreateBase(uint16_t max_msgs, uint16_t keep_days) override;
  bool BaseExists() override;
  // True when held; re-reads header and index either way.
  bool LockBase() override;
  // Writes index and header back and releases the lock; false when either
  // write or the release failed (the lock is released all the same).
  bool UnlockBase() override;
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
  // 0 saved; 5 not locked (nothing written); 999 no index table; 1002 damaged
  // base; otherwise the code of the first file step that failed.
  uint16_t SaveMessage() override;
  char ReadChar() override;
  bool AtTextEnd() override;
  std::string ReadLine(uint16_t max_len) override;
  bool LineWasCut() override;
  std::string GetSenderName() override;
  std::string GetRecipientName() override;
  std::string GetSubjectText() override;
  std::string GetDateText() override;
  std::string GetTimeText() override;  // "HH:MM:SS"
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
  void SetUnscannedFlag(bool on) override;
  int32_t CountMessages() override;
  int32_t GetLastReadFor(int32_t user_key) override;
  void SetLastReadFor(int32_t user_key, int32_t number) override;
  int32_t GetOrdinal() override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;
  int32_t GetActiveCount() override;

  // Takes off what a save cut short left at the end of the base
  // (squish_repair.h says what), under the lock (taken for its own duration
  // unless the caller holds it; 5 when it cannot be had). repaired:
  // something was changed. 0, or the code of the failed step; nothing is
  // written when a read fails.
  uint16_t RepairTornTail(bool& repaired);
  // What RepairTornTail would make of the base as it was read, with no
  // lock taken and nothing written.
  uint16_t JudgeTornTailRepair(SquishTailRepair& would);

  // Code of the last failed file step, 0 while none failed.
  uint16_t status() const { return status_; }
  const std::string& base_path() const { return base_path_; }
  const SquishBaseHeader& base_header() const { return header_; }
  bool locked() const { return locked_; }

 private:
  // The format's own operations, in their order; nothing outside the class
  // calls them. The file steps record a failure in status() and also answer
  // its code (0 = done). The base itself does not call GetFirstFrameOfs,
  // GetHighWater, WriteCurrentFrameHeader, UnlinkFrame, LinkAfterFrame,
  // GetNextFrameOfs, ClearText, WriteIndex or GetCurrentHash; its tests
  // reach them through this peer.
  friend class SquishMessageBaseTestPeer;

  uint16_t OpenDataFile();
  uint16_t OpenIndexFile();
  void CloseDataFile();
  void CloseIndexFile();
  uint16_t ReadBaseHeader();
  uint16_t WriteBaseHeader();
  int32_t GetFirstFrameOfs();
  int32_t GetHighWater();
  uint16_t ReadCurrentFrameHeader(int32_t offset);
  uint16_t ReadFrameHeader(SquishFrameHeader& header, int32_t offset);
  uint16_t WriteCurrentFrameHeader(int32_t offset);
  uint16_t WriteFrameHeader(const SquishFrameHeader& header, int32_t offset);
  // Makes the header's chain neighbours point past it.
  uint16_t UnlinkFrame(const SquishFrameHeader& header);
  uint16_t LinkAfterFrame(SquishFrameHeader& header, int32_t prev_offset, int32_t new_offset);
  // Best fit among the cached free frames strictly longer than length: the
  // frame is taken out of the free chain, offset is it and length its body
  // length. No fit: length 0 and offset end_frame.
  uint16_t FindFreeFrame(int32_t& length, int32_t& offset);
  int32_t GetNextFrameOfs();
  uint16_t ReadMsgHeaderAt(int32_t frame_offset);
  uint16_t WriteMsgHeaderAt(int32_t frame_offset);
  uint16_t WriteMsgTextAt(int32_t frame_offset);
  // The new frame's header, the message header and the text at offset.
  uint16_t WriteNewFrameAt(const SquishFrameHeader& frame, int32_t offset);
  uint32_t HashName(const std::string& name);
  uint16_t ReadMsgTextAt(int32_t frame_offset);
  void ClearText();
  uint16_t LoadIndex();
  // Writes num_msg entries over the index file in place, then cuts it there.
  uint16_t WriteIndex();
  int32_t GetCurrentFrameOfs();
  uint32_t GetCurrentHash();
  void SetAttrBits(bool set, uint32_t mask);
  uint16_t LoadFreeChain();
  int32_t GetHighestUmsgid();

  std::string FileName(const char* extension) const;
  // FinishInterruptedSwap on this base's files (support/base_swap.h).
  uint16_t FinishSwap();
  // Read/write, or read only for a base this process may not write.
  uint8_t OpenMode() const;
  // Times LockBase opens the base again after a swap before it gives up.
  static constexpr int kReopenLimit = 3;
  // OpenBase of a base whose index file is missing: 0 when it was made
  // again for a data file that counts no message.
  uint16_t MakeIndexOfNewBase();
  // Messages the reading side may visit: those both num_msg and the index
  // count, less a torn tail when one was judged (readable_).
  int32_t MessageCount() const;

  // The torn tail (squish_repair.cpp).
  // The entries num_msg and the index both count (two equal ones at the end
  // counted once).
  int32_t CountedEntries() const;
  // The data file's size, asked once until the next write under the lock.
  uint16_t DataFileBytes(int64_t& bytes);
  // A write to the data file: its size, and the tail frame kept, are stale.
  void NoteDataWritten();
  // Index entry `entry` (from 1) leads to a whole message frame inside the
  // data_bytes of the data file: whole, and its header in frame. 0, or the
  // code of a failed read (whole then says nothing).
  uint16_t JudgeEntry(int32_t entry, int64_t data_bytes, bool& whole, SquishFrameHeader& frame);
  // The counted entries less those at the end that are no whole message;
  // last is the frame header of the last one kept.
  uint16_t FindWholeTail(int64_t data_bytes, int32_t& whole_entries, SquishFrameHeader& last);
  // Readers, after loading the index: readable_ as FindWholeTail has it
  // (-1, all counted entries, when a read failed).
  void JudgeTornTail();
  // What the repair makes of the copies at hand; last is the frame header
  // of the last message kept.
  uint16_t PlanTornTailRepair(SquishTailRepair& plan, SquishFrameHeader& last);
  // RepairTornTail's work under the lock, on the copies just re-read.
  uint16_t RepairTornTailLocked(bool& repaired);
  // The last frame's header, from the repair when it read it under this
  // lock and nothing was written since, else read.
  uint16_t ReadLastFrame(SquishFrameHeader& last);
  bool FrameOffsetInBase(int32_t offset) const;
  // ReadFrameHeader, and 1002 unless the frame lies in the base and carries
  // the frame id: nothing is ever written on the word of a frame that fails.
  uint16_t ReadFrameChecked(SquishFrameHeader& header, int32_t offset);
  // ReadFrameChecked's tests on a header read at offset: into header when
  // they pass.
  uint16_t CheckFrame(const SquishFrameHeader& read, int32_t offset, SquishFrameHeader& header);
  uint16_t UnlinkFrameAt(const SquishFrameHeader& header, int32_t offset);
  bool IndexCounts(int32_t offset) const;
  uint16_t SetStatus(uint16_t code);
  // Entries from first (those below are as the file holds them) up to
  // num_msg, over the old ones in place.
  uint16_t WriteIndexEntries(int32_t first = 0);
  uint16_t CutIndexFile();
  // Flush, then ReleaseLock.
  uint16_t FlushAndUnlock();
  // Lets the lock go; answers code, or when that is 0 the release's code
  // (also put in status()): nothing written under the lock is undone.
  uint16_t ReleaseLock(uint16_t code);
  // The index over the old one in place, the header, the index cut; nothing
  // when the copies could not be re-read or nothing changed.
  uint16_t Flush();
  // Puts back what a failed save under its own lock changed (undo_), in the
  // files and in the copies.
  uint16_t Undo();
  uint16_t CheckBeforeWriting();
  uint16_t StoreComposedMessage();
  uint16_t KillMessage(int32_t number);
  uint16_t RemoveMessageAt(int32_t entry);
  uint16_t EnforceMaxMessages();
  void LoadTextIfPending();

  // Work area.
  std::string base_path_;
  std::string disk_extension_;  // the data file's extension as found; "" for a new base
  bool path_ok_ = false;
  // A new frame as it is written, in one block when its parts lie back to
  // back: frame header, message header, then the text buffer: the composed
  // text or, when reading, the frame's control information and text.
  static constexpr size_t kFrameTextAt = kSquishFrameHeaderSize + kSquishMessageHeaderSize;
  uint8_t frame_image_[kFrameTextAt + kSquishTextBufferSize] = {};
  uint8_t* text_buffer() { return frame_image_ + kFrameTextAt; }
  uint16_t status_ = 0;
  support::BinaryFile data_;
  support::BinaryFile index_file_;
  uint8_t raw_header_[kSquishMaxHeaderLength] = {};
  SquishBaseHeader header_;
  bool data_open_ = false;
  bool index_open_ = false;
  // This base's own header length and frame-header size (see squish_sizes.h
  // for the values in force across the process).
  uint16_t header_length_ = kSquishBaseHeaderSize;
  uint16_t frame_header_size_ = kSquishFrameHeaderSize;
  SquishIndexTable index_;
  bool locked_ = false;
  uint16_t reread_code_ = 0;      // how re-reading header and index under the lock went
  bool dirty_ = false;            // header or index copy changed since the lock was taken
  bool tail_repaired_ = false;    // the torn tail was repaired under this lock
  bool data_written_ = false;     // the data file was written under this lock
  int64_t sized_bytes_ = -1;      // the data file's size under this lock, -1 not known
  int32_t readable_ = -1;         // readers: entries before a torn tail, -1 no limit
  SquishFrameHeader tail_frame_;  // the last frame's header as the repair read it
  int32_t tail_frame_offset_ = -1;
  SquishSaveUndo undo_;  // of a save under its own lock
  SquishFreeCache free_cache_;
  SquishFrameHeader frame_;
  SquishMessageHeader msg_;
  int32_t text_count_ = 0;
  int32_t text_loaded_ = 0;
  bool text_end_ = false;
  bool text_pending_ = false;     // ReadHeader moved on; the text is loaded on first read
  bool header_ok_ = false;        // frame_ and msg_ belong to the current message
  bool unreadable_ = false;       // ReadHeader failed at the current position
  bool text_terminated_ = false;  // SaveMessage put the NUL after the text
  int32_t position_ = 0;
  std::string date_text_;
  std::string time_text_;
  int32_t frame_offset_ = -1;
  int32_t msg_number_ = 0;
  std::string scan_name_;
  std::string scan_alias_;
  uint32_t scan_name_hash_ = 0;
  uint32_t scan_alias_hash_ = 0;
};

}  // namespace msgbase
