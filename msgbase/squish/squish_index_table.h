// SquishIndexTable: the copy of base.SQI a Squish base works on. Entry i
// (from 0) mirrors entry i + 1 of the file; only the first count() entries
// are meaningful. The table remembers from which entry on it differs from
// what the file held when it was read, so a write-back rewrites only those.
//
// It also keeps the bytes the file held when it was last read or written
// through the table. Loading the index again compares what the file holds
// now with them: only when every byte is the same are the entries, and what
// was worked out from them (the highest message number), taken on from
// before; otherwise they are read anew. Nothing is kept on trust.
#pragma once

#include <cstdint>
#include <memory>

#include "msgbase/squish/squish_records.h"
#include "support/binary_file.h"

namespace msgbase {

class SquishIndexTable {
 public:
  // Tests: tables of more than max_entries entries cannot be had (0 lifts
  // the limit), to show what a save does without one.
  static void LimitForTests(uint32_t max_entries);

  // False when there is no table (none was had, or the last one failed).
  bool has_table() const { return entries_ != nullptr; }
  uint32_t capacity() const { return capacity_; }  // entries the table has room for
  int32_t count() const { return count_; }
  void set_count(int32_t count) { count_ = count; }
  // The index file's size as last loaded, written or cut; -1 when unknown.
  int64_t file_bytes() const { return file_bytes_; }
  // Entries below this one are as the file holds them; 0 when unknown.
  int32_t unchanged() const { return unchanged_; }

  // Entry i, counted from 0; the caller holds 0 <= i < capacity().
  const SquishIndexEntry& operator[](int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  const SquishIndexEntry* data() const { return entries_.get(); }
  // Entry i (below capacity()) becomes entry; count() is the caller's.
  void Put(int32_t i, const SquishIndexEntry& entry);
  void SetHash(int32_t i, uint32_t hash);
  // Entries after i (below count()) move down one place over it; count()
  // goes down by one.
  void RemoveAt(int32_t i);
  // The table holds count entries copied from saved (count <= capacity()),
  // as they were when the copy was taken; a write-back writes them all.
  void Restore(const SquishIndexEntry* saved, int32_t count);

  // The largest umsgid among entries 0..n - 1 (n <= count()), 0 when none.
  int32_t HighestUmsgid(int32_t n);

  // Room for capacity entries, keeping the meaningful ones; false (the table
  // as it was) when that cannot be had.
  bool Grow(uint32_t capacity);
  // Loads the index file, file_bytes long (its size a moment ago; -1 when
  // unknown): room for its entries and 100 more, then up to that many
  // entries read from the start. A file that ends sooner is no failure.
  // 0; 999 when no table could be had (there is none then); 300 when the
  // file could not be positioned, or the code of the failed read (the
  // entries read so far count).
  uint16_t Load(support::BinaryFile& file, int64_t file_bytes);
  // Entries first..last - 1 over the file's, from entry first on (the
  // caller holds first <= unchanged()). 0, or the code of the failed write.
  uint16_t WriteTo(support::BinaryFile& file, int32_t first, int32_t last);
  // The file cut to count entries: 0, or the code of the failed cut. No call
  // when the file is known to be that long already.
  uint16_t CutFile(support::BinaryFile& file, int32_t count);

 private:
  bool Obtain(uint32_t capacity);
  bool EnsureBytes(std::unique_ptr<uint8_t[]>& bytes, uint32_t& room, uint32_t entries);
  void Forget() {
    file_ok_ = false;
    highest_of_ = -1;
  }

  std::unique_ptr<SquishIndexEntry[]> entries_;
  uint32_t capacity_ = 0;
  uint32_t allocated_ = 0;  // entries entries_'s memory holds (>= capacity_)
  int32_t count_ = 0;
  // Where the write-back starts: an appended entry is one entry written,
  // not the whole index.
  int32_t unchanged_ = 0;

  // The file's bytes as last read or written through the table: file_[0..
  // file_entries_ * 12) while file_ok_. When file_ok_ and unchanged_ ==
  // count_ == file_entries_, the entries are those bytes decoded.
  std::unique_ptr<uint8_t[]> file_;
  uint32_t file_room_ = 0;  // entries file_'s memory holds
  int32_t file_entries_ = 0;
  int64_t file_bytes_ = -1;  // the file's size, -1 unknown
  bool file_ok_ = false;
  // What a Load reads into before it is compared.
  std::unique_ptr<uint8_t[]> fresh_;
  uint32_t fresh_room_ = 0;

  // HighestUmsgid of entries 0..highest_of_ - 1, while highest_of_ >= 0.
  int32_t highest_ = 0;
  int32_t highest_of_ = -1;
};

}  // namespace msgbase
