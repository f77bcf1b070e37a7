/*
 * Holds reusable frames in a fixed array of slots, with count_ bounding the part that is searched.
 * A load runs StartLoad, then Append per frame; BestFit picks from the result, and Add refills
 * gaps that Empty left.
 */
#include "msgbase/squish/squish_free_cache.h"

namespace msgbase {

// The slots from count_ on are empty already.
void SquishFreeCache::StartLoad() {
  Clear();
  loaded_ = true;
}

void SquishFreeCache::Clear() {
  for (uint16_t i = 0; i < count_; ++i) slots_[i] = Slot();
  count_ = 0;
}

void SquishFreeCache::Append(int32_t offset, int32_t length) {
  slots_[count_].offset = offset;
  slots_[count_].length = length;
  ++count_;
}

void SquishFreeCache::Add(int32_t offset, int32_t length) {
  for (uint16_t i = 0; i < kSquishFreeCacheSlots; ++i) {
    if (slots_[i].offset == 0) {
      slots_[i].offset = offset;
      slots_[i].length = length;
      if (i + 1 > count_) count_ = static_cast<uint16_t>(i + 1);
      return;
    }
  }
}

int SquishFreeCache::BestFit(int32_t length) const {
  int best = -1;
  for (int i = 0; i < count_; ++i) {
    const Slot& slot = slots_[i];
    if (slot.offset == 0 || slot.length <= length) continue;
    // On equal lengths the lower slot stays: lengths 120, 90, 90 for a request of 80 give slot 1.
    if (best < 0 || slot.length < slots_[best].length) best = i;
  }
  return best;
}

}  // namespace msgbase
