#include "msgbase/squish/squish_index_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/dos_file.h"

using support::BinaryFile;

namespace msgbase {

namespace {

constexpr uint32_t kSpareEntries = 100;

// The most index records one read or write call moves (the file layer
// counts in 16-bit record counts).
constexpr uint32_t kMostPerCall = 0xFFFF;

// The most entries whose byte offsets fit a signed 32-bit file offset.
constexpr uint32_t kMostEntries = 0x7FFFFFFFu / kSquishIndexEntrySize;

constexpr uint16_t kNoTable = 999;
constexpr uint16_t kSeekFailed = 300;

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

size_t Bytes(uint32_t entries) { return size_t{entries} * kSquishIndexEntrySize; }

}  // namespace

void SquishIndexTable::LimitForTests(uint32_t max_entries) { limit_for_tests = max_entries; }

void SquishIndexTable::Put(int32_t i, const SquishIndexEntry& entry) {
  if (i < unchanged_) unchanged_ = i < 0 ? 0 : i;
  if (i < highest_of_) highest_of_ = -1;
  entries_[static_cast<size_t>(i)] = entry;
}

void SquishIndexTable::SetHash(int32_t i, uint32_t hash) {
  if (i < unchanged_) unchanged_ = i < 0 ? 0 : i;
  entries_[static_cast<size_t>(i)].hash = hash;
}

void SquishIndexTable::RemoveAt(int32_t i) {
  if (i < unchanged_) unchanged_ = i < 0 ? 0 : i;
  if (i < highest_of_) highest_of_ = -1;
  SquishIndexEntry* at = entries_.get() + i;
  std::copy(at + 1, entries_.get() + count_, at);
  --count_;
}

void SquishIndexTable::Restore(const SquishIndexEntry* saved, int32_t count) {
  std::copy_n(saved, count, entries_.get());
  count_ = count;
  // What the file holds of them is not known: all are written back.
  unchanged_ = 0;
  Forget();
}

int32_t SquishIndexTable::HighestUmsgid(int32_t n) {
  // Entries appended since the last answer are looked at; the rest only
  // when an entry below them changed.
  int32_t from = highest_of_ >= 0 && highest_of_ <= n ? highest_of_ : 0;
  int32_t highest = from > 0 ? highest_ : 0;
  for (int32_t i = from; i < n; ++i) {
    highest = std::max(highest, entries_[static_cast<size_t>(i)].umsgid);
  }
  highest_ = highest;
  highest_of_ = n;
  return highest;
}

bool SquishIndexTable::EnsureBytes(std::unique_ptr<uint8_t[]>& bytes, uint32_t& room,
                                   uint32_t entries) {
  if (bytes && room >= entries) return true;
  const uint32_t more = RoomFor(entries);
  std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[Bytes(more)]);
  if (!bigger) return false;
  if (bytes) std::memcpy(bigger.get(), bytes.get(), Bytes(room));
  bytes = std::move(bigger);
  room = more;
  return true;
}

// Room for capacity entries in the table and in both byte images, keeping
// what they hold. The memory of the last table serves again when it is
// large enough: a fresh allocation of a large table costs its page faults
// on every save.
bool SquishIndexTable::Obtain(uint32_t capacity) {
  if (!Obtainable(capacity)) return false;
  if (!entries_ || allocated_ < capacity) {
    const uint32_t room = RoomFor(capacity);
    std::unique_ptr<SquishIndexEntry[]> bigger(new (std::nothrow) SquishIndexEntry[room]);
    if (!bigger) return false;
    if (entries_) {
      std::copy_n(entries_.get(), std::min(static_cast<uint32_t>(std::max(count_, 0)), room),
                  bigger.get());
    }
    entries_ = std::move(bigger);
    allocated_ = room;
  }
  if (!EnsureBytes(file_, file_room_, capacity) || !EnsureBytes(fresh_, fresh_room_, capacity)) {
    return false;
  }
  capacity_ = std::max(capacity_, capacity);
  return true;
}

bool SquishIndexTable::Grow(uint32_t capacity) {
  if (capacity <= capacity_) return true;
  return Obtain(capacity);
}

uint16_t SquishIndexTable::Load(BinaryFile& file, int64_t file_bytes) {
  file_bytes_ = file_bytes;
  const uint64_t records =
      file_bytes > 0 ? static_cast<uint64_t>(file_bytes) / kSquishIndexEntrySize : 0;
  const auto capacity =
      static_cast<uint32_t>(std::min<uint64_t>(records + kSpareEntries, kMostEntries));
  capacity_ = 0;
  if (!Obtain(capacity)) {
    // No table at all: nothing may be taken for the index.
    entries_.reset();
    allocated_ = 0;
    count_ = 0;
    unchanged_ = 0;
    Forget();
    return kNoTable;
  }
  capacity_ = capacity;
  if (support::SeekRecord(file, 0) != 0) {
    count_ = 0;
    unchanged_ = 0;
    Forget();
    return kSeekFailed;
  }
  uint16_t code = 0;
  uint32_t got = 0;
  while (got < capacity_) {
    const uint32_t want = std::min(capacity_ - got, kMostPerCall);
    uint16_t part = 0;
    code = support::ReadRecords(file, fresh_.get() + Bytes(got), static_cast<uint16_t>(want), part);
    if (code != 0) break;
    got += part;
    if (part < want) break;  // the end of the file
  }
  const auto read = static_cast<int32_t>(got);
  if (code == 0 && file_ok_ && unchanged_ == count_ && count_ == file_entries_ &&
      read == file_entries_ && std::memcmp(fresh_.get(), file_.get(), Bytes(got)) == 0) {
    // Every byte as this table last read or wrote it: the entries stand.
    return 0;
  }
  highest_ = 0;
  for (uint32_t i = 0; i < got; ++i) {
    DecodeSquishIndexEntry(fresh_.get() + Bytes(i), entries_[i]);
    highest_ = std::max(highest_, entries_[i].umsgid);
  }
  highest_of_ = read;
  count_ = read;
  unchanged_ = read;  // every entry as the file holds it
  std::swap(file_, fresh_);
  std::swap(file_room_, fresh_room_);
  file_entries_ = read;
  // What a failed read leaves is not the whole file.
  file_ok_ = code == 0;
  return code;
}

uint16_t SquishIndexTable::WriteTo(BinaryFile& file, int32_t first, int32_t last) {
  if (first < 0) first = 0;
  // The bytes below first are the file's when the image held them and
  // nothing below changed since.
  const bool image_holds = file_ok_ && first <= file_entries_ && first <= unchanged_;
  for (int32_t i = first; i < last; ++i) {
    EncodeSquishIndexEntry(entries_[static_cast<size_t>(i)],
                           file_.get() + Bytes(static_cast<uint32_t>(i)));
  }
  for (int32_t done = first; done < last;) {
    const auto n =
        static_cast<uint16_t>(std::min<uint32_t>(static_cast<uint32_t>(last - done), kMostPerCall));
    if (uint16_t code =
            support::WriteRecords(file, file_.get() + Bytes(static_cast<uint32_t>(done)), n);
        code != 0) {
      // How much of it reached the file is not known.
      Forget();
      file_bytes_ = -1;
      return code;
    }
    done += n;
  }
  if (image_holds) {
    file_entries_ = std::max(file_entries_, last);
  } else {
    Forget();
  }
  if (first <= unchanged_) unchanged_ = std::max(unchanged_, last);
  if (file_bytes_ >= 0) {
    file_bytes_ = std::max<int64_t>(file_bytes_, int64_t{last} * kSquishIndexEntrySize);
  }
  return 0;
}

uint16_t SquishIndexTable::CutFile(BinaryFile& file, int32_t count) {
  const int64_t size = int64_t{count} * kSquishIndexEntrySize;
  if (file_bytes_ == size) {
    file_entries_ = std::min(file_entries_, count);
    return 0;
  }
  uint16_t code = dos::TruncateFile(file.handle, static_cast<uint32_t>(size));
  if (code != 0) {
    Forget();
    file_bytes_ = -1;
    return code;
  }
  file_bytes_ = size;
  file_entries_ = std::min(file_entries_, count);
  return 0;
}

}  // namespace msgbase
