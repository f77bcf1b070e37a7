// SquishIndexTable: the copy of base.SQI a Squish base works on. Entry i
// (from 0) mirrors entry i + 1 of the file; only the first count() entries
// are meaningful. The table remembers from which entry on it differs from
// what the file held when it was read, so a write-back rewrites only those.
#pragma once

#include <cstdint>
#include <memory>

#include "msgbase/squish/squish_records.h"
#include "support/file_access.h"

class SquishIndexTable {
 public:
  // Tests: tables of more than max_entries entries cannot be had (0 lifts
  // the limit), to show what a save does without one.
  static void LimitForTests(uint32_t max_entries);

  // False when there is no table (none was had, or the last one failed).
  bool has_table() const { return entries_ != nullptr; }
  uint32_t capacity() const { return capacity_; }    // entries the table has room for
  uint32_t allocated() const { return allocated_; }  // entries its memory holds (>= capacity)
  int32_t count() const { return count_; }
  void set_count(int32_t count) { count_ = count; }
  // Entries below this one are as the file held them; 0 when unknown.
  int32_t unchanged() const { return unchanged_; }

  // Entry i, counted from 0; the caller holds 0 <= i < capacity().
  SquishIndexEntry& operator[](int32_t i) { return entries_[static_cast<size_t>(i)]; }
  const SquishIndexEntry& operator[](int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  const SquishIndexEntry* data() const { return entries_.get(); }

  // An empty table with room for capacity entries; false (no table) when
  // that cannot be had.
  bool Allocate(uint32_t capacity);
  // Room for capacity entries, keeping the meaningful ones; false (the table
  // as it was) when that cannot be had.
  bool Grow(uint32_t capacity);
  // Notes that entry i changed (or is new).
  void NoteChange(int32_t i) {
    if (i < unchanged_) unchanged_ = i < 0 ? 0 : i;
  }
  // The table holds count entries copied from saved (count <= capacity()),
  // as they were when the copy was taken.
  void Restore(const SquishIndexEntry* saved, int32_t count);

  // Fills the table from where the file stands up to its capacity; a file
  // that ends sooner is no failure. 0, or the code of the failed read (the
  // entries read so far count).
  uint16_t ReadFrom(BinaryFile& file);
  // Entries first..last - 1 at where the file stands (the caller has put it
  // at entry first). 0, or the code of the failed write.
  uint16_t WriteTo(BinaryFile& file, int32_t first, int32_t last) const;

 private:
  std::unique_ptr<SquishIndexEntry[]> entries_;
  uint32_t capacity_ = 0;
  uint32_t allocated_ = 0;
  int32_t count_ = 0;
  // Where the write-back starts: an appended entry is one entry written,
  // not the whole index.
  int32_t unchanged_ = 0;
};
