// JamSpill: the characters of a long JAM text moved out of the 4000-character
// compose buffer, kept in memory until the save writes the text. Its memory
// grows as characters come and is kept for the next long text; growing it
// may fail, and then the spill holds what it held.
#pragma once

#include <cstdint>
#include <memory>

namespace msgbase {

class JamSpill {
 public:
  static constexpr uint32_t kNoLimit = 0xFFFFFFFF;
  // Tests: a spill of more than max_bytes cannot get its memory (0: none
  // can), to show what a save does without it; kNoLimit lifts the limit.
  static void LimitForTests(uint32_t max_bytes);

  uint32_t size() const { return size_; }
  const uint8_t* data() const { return bytes_.get(); }
  // Adds count bytes at the end; false (nothing added) when the memory for
  // them cannot be had.
  bool Append(const uint8_t* bytes, uint32_t count);
  // Empty again; the memory stays for the next long text.
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t size_ = 0;
  uint32_t room_ = 0;
};

}  // namespace msgbase
