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
  bits_[n / 8] = static_cast<uint8_t>(bits_[n / 8] | (1u << (n % 8)));
}

void MsgNumberSet::Remove(int32_t n) {
  if (n < 0 || n > kLastBit) return;
  bits_[n / 8] = static_cast<uint8_t>(bits_[n / 8] & ~(1u << (n % 8)));
}

bool MsgNumberSet::HasBit(int32_t n) const {
  if (n < 0 || n > kLastBit) return false;
  return (bits_[n / 8] >> (n % 8)) & 1u;
}

bool MsgNumberSet::Present(int32_t n) const {
  return n >= kFirstNumber && n <= kLastNumber && HasBit(n);
}

int32_t MsgNumberSet::Highest() const {
  for (int32_t i = kBytes - 1; i >= 0; --i) {
    if (bits_[i] != 0) return 8 * i + (std::bit_width(bits_[i]) - 1);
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
