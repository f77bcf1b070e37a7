#include "msgbase/squish/squish_index_table.h"

#include <algorithm>
#include <new>

namespace {

// Index records moved per read or write call (the file layer counts in
// 16-bit record counts).
constexpr uint32_t kIndexChunk = 4096;

// The most entries whose byte offsets fit a signed 32-bit file offset.
constexpr uint32_t kMostEntries = 0x7FFFFFFFu / kSquishIndexEntrySize;

uint32_t limit_for_tests = 0;

bool Obtainable(uint32_t capacity) {
  return capacity <= kMostEntries && (limit_for_tests == 0 || capacity <= limit_for_tests);
}

// Memory for a table of capacity entries and an eighth more (within the
// limit of 32-bit file offsets), as each save makes the next lock's table
// one entry larger.
uint32_t RoomFor(uint32_t capacity) {
  const uint64_t room = uint64_t{capacity} + capacity / 8;
  return static_cast<uint32_t>(room < kMostEntries ? room
                                                   : std::max<uint64_t>(capacity, kMostEntries));
}

}  // namespace

void SquishIndexTable::LimitForTests(uint32_t max_entries) { limit_for_tests = max_entries; }

// Every lock reads the index into a table of this size: the memory of the
// last table is used again when it is large enough (a fresh allocation of a
// large table costs its page faults on every save), cleared as a new one.
bool SquishIndexTable::Allocate(uint32_t capacity) {
  capacity_ = 0;
  count_ = 0;
  unchanged_ = 0;
  const bool ok = Obtainable(capacity);
  if (ok && entries_ && allocated_ >= capacity) {
    std::fill_n(entries_.get(), capacity, SquishIndexEntry{});
    capacity_ = capacity;
    return true;
  }
  entries_.reset();
  allocated_ = 0;
  if (!ok) return false;
  const uint32_t room = RoomFor(capacity);
  entries_.reset(new (std::nothrow) SquishIndexEntry[room]);
  if (!entries_) return false;
  capacity_ = capacity;
  allocated_ = room;
  return true;
}

bool SquishIndexTable::Grow(uint32_t capacity) {
  if (capacity <= capacity_) return true;
  if (!Obtainable(capacity)) return false;
  if (entries_ && allocated_ >= capacity) {
    // The entries past the meaningful ones as a new table has them.
    std::fill(entries_.get() + count_, entries_.get() + capacity, SquishIndexEntry{});
    capacity_ = capacity;
    return true;
  }
  const uint32_t room = RoomFor(capacity);
  std::unique_ptr<SquishIndexEntry[]> bigger(new (std::nothrow) SquishIndexEntry[room]);
  if (!bigger) return false;
  std::copy_n(entries_.get(), count_, bigger.get());
  entries_ = std::move(bigger);
  capacity_ = capacity;
  allocated_ = room;
  return true;
}

void SquishIndexTable::Restore(const SquishIndexEntry* saved, int32_t count) {
  std::copy_n(saved, count, entries_.get());
  count_ = count;
}

uint16_t SquishIndexTable::ReadFrom(BinaryFile& file) {
  count_ = 0;
  unchanged_ = 0;
  uint8_t chunk[kIndexChunk * kSquishIndexEntrySize];
  uint32_t done = 0;
  while (done < capacity_) {
    const uint32_t want = std::min(capacity_ - done, kIndexChunk);
    uint16_t got = 0;
    if (!ReadBlockRetry(file, chunk, static_cast<uint16_t>(want), got)) return LastFileError;
    for (uint16_t i = 0; i < got; ++i) {
      DecodeSquishIndexEntry(chunk + size_t{i} * kSquishIndexEntrySize, entries_[done + i]);
    }
    done += got;
    count_ = static_cast<int32_t>(done);
    if (got < want) break;  // the end of the file
  }
  unchanged_ = count_;  // every entry as the file holds it
  return 0;
}

uint16_t SquishIndexTable::WriteTo(BinaryFile& file, int32_t first, int32_t last) const {
  uint8_t chunk[kIndexChunk * kSquishIndexEntrySize];
  uint32_t done = static_cast<uint32_t>(first);
  const uint32_t total = static_cast<uint32_t>(last);
  while (done < total) {
    const uint32_t n = std::min(total - done, kIndexChunk);
    for (uint32_t i = 0; i < n; ++i) {
      EncodeSquishIndexEntry(entries_[done + i], chunk + size_t{i} * kSquishIndexEntrySize);
    }
    if (!WriteBlockRetry(file, chunk, static_cast<uint16_t>(n))) return LastFileError;
    done += n;
  }
  return 0;
}
