// Last-read values: one dword per user key in base.SQL, key k at byte 4k.
// Read and written without the base lock.
#include "msgbase/squish/squish_message_base.h"
#include "support/little_endian.h"

namespace msgbase {

namespace {

// Byte offset of the value after key's, or -1 for a key no file can hold:
// a negative key, or one past 32-bit offsets, never wraps onto another key.
int64_t EndOfKey(int32_t key) {
  if (key < 0) return -1;
  int64_t end = (static_cast<int64_t>(key) + 1) * 4;
  return end > 0x7FFFFFFF ? -1 : end;
}

}  // namespace

int32_t SquishMessageBase::GetLastReadFor(int32_t user_key) {
  int64_t end = EndOfKey(user_key);
  if (end < 0 || !path_ok_) return 0;
  std::string name = FileName(kSquishLastReadExt);
  if (end > support::FileSizeOf(name)) return 0;  // -1 when missing
  uint8_t bytes[4] = {};
  if (support::ReadFileAt(name, bytes, 4, static_cast<uint32_t>(end - 4)) != 0) return 0;
  return support::DecodeFixedInt32(bytes);
}

void SquishMessageBase::SetLastReadFor(int32_t user_key, int32_t number) {
  int64_t end = EndOfKey(user_key);
  if (end < 0 || !path_ok_) return;
  std::string name = FileName(kSquishLastReadExt);
  uint16_t code = 0;
  if (end > support::FileSizeOf(name)) {
    code = support::ExtendFileWithZeros(name, static_cast<uint32_t>(end));
  }
  if (code != 0) return;  // not reported, as the interface has no result here
  uint8_t bytes[4];
  support::EncodeFixedInt32(bytes, number);
  support::WriteFileAt(name, bytes, 4, static_cast<uint32_t>(end - 4));  // likewise
}

}  // namespace msgbase
