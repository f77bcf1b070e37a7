// SquishSaveUndo: the undo journal of a save that fails once it has begun to
// write (SaveMessage under its own lock). Begin keeps the base header and
// the count of index entries as the lock found them; the entries themselves
// are copied only before the first change to one of them (a save that only
// appends changes none); every frame header is kept before its first write;
// PutBack writes the kept frame headers back and hands back the header and
// index, so the chains, the index and the counters agree again.
#pragma once

#include <cstdint>
#include <memory>

#include "msgbase/squish/squish_index_table.h"
#include "msgbase/squish/squish_records.h"
#include "support/binary_file.h"

namespace msgbase {

class SquishSaveUndo {
 public:
  // Starts a journal. Without fresh copies (re-read under the lock) or an
  // index table nothing can be put back: the save goes on without an undo.
  void Begin(const SquishBaseHeader& header, const SquishIndexTable& index, bool copies_fresh);
  // The journal takes nothing more; what it holds stays for PutBack.
  void Stop() { on_ = false; }
  // Called before index entry i (or the entries from i on) changes: the
  // entries as Begin found them are copied the first time one of them is to
  // change. Without memory for the copy the save goes on without an undo.
  void KeepIndexBefore(const SquishIndexTable& index, int32_t i);
  // The data file was end bytes long when the save began: a frame header
  // at or past it did not exist, and nothing needs reading to keep it.
  void NoteFileEnd(int64_t end);

  // True when the frame header at offset still needs its first state kept.
  // False once more frames changed than the journal holds: the save then
  // goes on without an undo.
  bool WantsFrame(int32_t offset);
  // Keeps a header just read whole and not written since, without reading
  // it again. Only for a header no write of this save has touched yet.
  void NoteFrame(int32_t offset, const SquishFrameHeader& header);
  // Reads and keeps the header at offset before its first write: 0, or the
  // code of the failed read (the write must not follow). A frame appended at
  // the end of the data file had no header: nothing goes back there.
  uint16_t KeepFrame(support::BinaryFile& data, int32_t offset);

  // True when everything the save changed so far can be put back.
  bool can_put_back() const { return ok_; }
  // Puts every kept frame header back, newest first (a frame changed twice
  // ends as it was), then hands back header and index as Begin found them,
  // also when a write failed. 0, or the code of the failed write. Ends the
  // journal; only called while can_put_back().
  uint16_t PutBack(support::BinaryFile& data, SquishBaseHeader& header, SquishIndexTable& index);

 private:
  struct SavedFrameHeader {
    int32_t offset = 0;
    bool existed = false;  // false: beyond the data file, nothing to put back
    uint8_t bytes[kSquishFrameHeaderSize] = {};
  };
  static constexpr int kFrames = 32;  // a save with its purge changes far fewer

  bool on_ = false;
  bool ok_ = false;  // everything changed so far can be put back
  int count_ = 0;
  SavedFrameHeader frames_[kFrames];
  int64_t file_end_ = -1;  // -1: not known
  SquishBaseHeader header_;
  std::unique_ptr<SquishIndexEntry[]> index_;
  int32_t index_count_ = 0;
  bool index_kept_ = false;  // index_ holds the entries Begin found
  uint32_t allocated_ = 0;   // entries index_'s memory holds
};

}  // namespace msgbase
