// SquishFreeCache: the free frames of a Squish base that a save may reuse,
// as read from the free chain under the current lock (offset and body
// length each). A slot whose offset is 0 is empty. The cache is stale after
// every lock, so a save rebuilds it from the file before it picks a frame.
#pragma once

#include <cstdint>

namespace msgbase {

constexpr uint16_t kSquishFreeCacheSlots = 500;

class SquishFreeCache {
 public:
  // True while the cache reflects the free chain read under the current lock.
  bool loaded() const { return loaded_; }
  void MarkStale() { loaded_ = false; }
  // Starts reading the free chain: every slot empty, the cache loaded.
  void StartLoad();
  // The slots in use emptied.
  void Clear();
  // None of the slots filled so far is offered, until an Add fills one
  // beyond them (a chain that could not be read whole is not reused).
  void Withdraw() { count_ = 0; }
  bool full() const { return count_ >= kSquishFreeCacheSlots; }
  // The next frame of the chain, in the next slot; the caller holds !full().
  void Append(int32_t offset, int32_t length);
  // A frame just freed, into the first empty slot; dropped when none is.
  void Add(int32_t offset, int32_t length);

  // The slot of the shortest frame strictly longer than length (an exact fit
  // is never taken), or -1.
  int BestFit(int32_t length) const;
  int32_t offset(int slot) const { return slots_[slot].offset; }
  void Empty(int slot) { slots_[slot] = Slot(); }

 private:
  struct Slot {
    int32_t offset = 0;
    int32_t length = 0;
  };

  bool loaded_ = false;
  uint16_t count_ = 0;  // slots from here on are empty
  Slot slots_[kSquishFreeCacheSlots];
};

}  // namespace msgbase
