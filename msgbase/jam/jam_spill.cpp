#include "msgbase/jam/jam_spill.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace msgbase {

namespace {

// A text's offset and length are signed 32-bit in the reader.
constexpr uint32_t kMostBytes = 0x7FFFFFFF;
// Room for four spills of 4000 at first, doubled as needed.
constexpr uint32_t kFirstRoom = 16000;

uint32_t limit_for_tests = JamSpill::kNoLimit;

}  // namespace

void JamSpill::LimitForTests(uint32_t max_bytes) { limit_for_tests = max_bytes; }

bool JamSpill::Append(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  if (count > kMostBytes - size_) return false;
  const uint32_t need = size_ + count;
  if (need > limit_for_tests) return false;
  if (need > room_) {
    uint64_t room = std::max<uint64_t>(room_ == 0 ? kFirstRoom : uint64_t{room_} * 2, need);
    room = std::min<uint64_t>(room, kMostBytes);
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[room]);
    if (!bigger) return false;
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    room_ = static_cast<uint32_t>(room);
  }
  std::memcpy(bytes_.get() + size_, bytes, count);
  size_ = need;
  return true;
}

}  // namespace msgbase
