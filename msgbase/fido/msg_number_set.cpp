#include "msgbase/fido/msg_number_set.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "platform/dos_file.h"
#include "support/text.h"

namespace msgbase {

namespace {

// Plain files only: normal, read-only and archive.
constexpr uint8_t kScanMask = dos::kAttrReadOnly | dos::kAttrArchive;

// The number a message file's name stands for: the part before the first
// '.', read as TextToLong reads numbers.
int32_t NameNumber(std::string_view name) {
  return support::TextToLong(std::string(name.substr(0, name.find('.'))));
}

// Where number n's bit sits; the caller has checked 0 <= n <= kLastBit.
size_t ByteOf(int32_t n) { return static_cast<size_t>(n) / 8; }
uint8_t MaskOf(int32_t n) { return static_cast<uint8_t>(1u << (n % 8)); }

}  // namespace

void MsgNumberSet::Clear() {
  bits_.fill(0);
  top_byte_ = 0;
}

void MsgNumberSet::ScanDirectory(const std::string& base_path) {
  Clear();
  // Only the names count: the directory is read, no file in it is asked
  // for its size or time. A missing directory leaves no name.
  (void)dos::FindNames(base_path + "*.MSG", kScanMask, [this](std::string_view name) {
    int32_t n = NameNumber(name);
    if (n >= kFirstNumber && n <= kLastNumber) Add(n);
  });
}

void MsgNumberSet::Add(int32_t n) {
  if (n < 0 || n > kLastBit) return;
  bits_[ByteOf(n)] |= MaskOf(n);
  top_byte_ = std::max(top_byte_, ByteOf(n));
}

void MsgNumberSet::Remove(int32_t n) {
  if (n < 0 || n > kLastBit) return;
  bits_[ByteOf(n)] &= static_cast<uint8_t>(~MaskOf(n));
}

bool MsgNumberSet::HasBit(int32_t n) const {
  if (n < 0 || n > kLastBit) return false;
  return (bits_[ByteOf(n)] & MaskOf(n)) != 0;
}

bool MsgNumberSet::Present(int32_t n) const {
  return n >= kFirstNumber && n <= kLastNumber && HasBit(n);
}

int32_t MsgNumberSet::Highest() const {
  // Down from the highest byte a bit was ever set in: the bytes above it
  // are all zero.
  for (size_t i = top_byte_ + 1; i-- > 0;) {
    if (bits_[i] != 0) return 8 * static_cast<int32_t>(i) + (std::bit_width(bits_[i]) - 1);
  }
  return 0;
}

int32_t MsgNumberSet::Count() const {
  int32_t count = 0;
  for (uint8_t byte : bits_) count += std::popcount(byte);
  return count;
}

std::string MessageFileName(const std::string& base_path, int32_t n) {
  return base_path + support::LongToText(n) + ".msg";
}

}  // namespace msgbase
