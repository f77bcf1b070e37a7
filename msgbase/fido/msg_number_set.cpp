#include "msgbase/fido/msg_number_set.h"

#include <bit>

#include "platform/dos_file.h"
#include "support/text.h"

namespace {

// Plain files only: normal, read-only and archive.
constexpr uint8_t kScanMask = dos::kAttrReadOnly | dos::kAttrArchive;

// The number a message file's name stands for: the part before the first
// '.', read as TextToLong reads numbers.
int32_t NameNumber(const std::string& name) { return TextToLong(name.substr(0, name.find('.'))); }

// Where number n's bit sits; the caller has checked 0 <= n <= kLastBit.
size_t ByteOf(int32_t n) { return static_cast<size_t>(n) / 8; }
uint8_t MaskOf(int32_t n) { return static_cast<uint8_t>(1u << (n % 8)); }

}  // namespace

void MsgNumberSet::Clear() { bits_.fill(0); }

void MsgNumberSet::ScanDirectory(const std::string& base_path) {
  Clear();
  dos::FindState state;
  dos::FindEntry entry;
  for (uint16_t code = dos::FindFirst(base_path + "*.MSG", kScanMask, state, entry); code == 0;
       code = dos::FindNext(state, entry)) {
    int32_t n = NameNumber(entry.name);
    if (n >= kFirstNumber && n <= kLastNumber) Add(n);
  }
}

void MsgNumberSet::Add(int32_t n) {
  if (n < 0 || n > kLastBit) return;
  bits_[ByteOf(n)] |= MaskOf(n);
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
  for (size_t i = bits_.size(); i-- > 0;) {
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
  return base_path + LongToText(n) + ".MSG";
}
