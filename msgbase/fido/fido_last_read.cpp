// The last-read file LASTREAD.NX of a *.MSG base: one 16-bit word per user
// key, least significant byte first, at byte offset 2 x key; no header. A
// missing file or a word beyond its end reads as 0.
#include <cstdint>
#include <limits>

#include "msgbase/fido/fido_message_base.h"
#include "support/file_access.h"
#include "support/little_endian.h"

namespace msgbase {

namespace {

// Keys whose word lies within 32-bit file offsets; others have none.
bool KeyHasWord(int32_t key) { return key >= 0 && key < std::numeric_limits<int32_t>::max(); }

}  // namespace

std::string FidoMessageBase::LastReadFileName() const { return base_path_ + "LASTREAD.NX"; }

int32_t FidoMessageBase::GetLastReadFor(int32_t user_key) {
  if (!KeyHasWord(user_key)) return 0;
  const std::string name = LastReadFileName();
  const int64_t needed = 2 * (int64_t{user_key} + 1);
  if (needed > support::FileSizeOf(name)) return 0;
  uint8_t word[2] = {0, 0};
  if (support::ReadFileAt(name, word, 2, static_cast<uint32_t>(2 * int64_t{user_key})) != 0) {
    return 0;
  }
  return support::DecodeFixed16(word);
}

void FidoMessageBase::SetLastReadFor(int32_t user_key, int32_t number) {
  if (!KeyHasWord(user_key)) return;
  const std::string name = LastReadFileName();
  const int64_t needed = 2 * (int64_t{user_key} + 1);
  const uint32_t offset = static_cast<uint32_t>(2 * int64_t{user_key});
  if (needed > support::FileSizeOf(name)) {
    (void)support::ExtendFileWithZeros(name,
                                       static_cast<uint32_t>(needed));  // the read below tells
  }
  uint8_t word[2] = {0, 0};
  if (support::ReadFileAt(name, word, 2, offset) != 0) return;
  support::EncodeFixed16(word, static_cast<uint16_t>(number));  // the low 16 bits
  (void)support::WriteFileAt(name, word, 2, offset);  // nothing is reported for the last-read file
}

}  // namespace msgbase
