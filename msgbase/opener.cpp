#include "msgbase/opener.h"

#include <array>

#include "platform/dos_text.h"

namespace {

// One slot per type letter of an AreaId: F (*.MSG), J (JAM), S (Squish).
// No other letter names a base, whatever is put into the table.
constexpr char kTypeLetters[] = {'F', 'J', 'S'};

std::array<BaseMaker, sizeof kTypeLetters>& Makers() {
  static std::array<BaseMaker, sizeof kTypeLetters> makers{};
  return makers;
}

constexpr size_t kNoSlot = sizeof kTypeLetters;

// The slot of a type letter in either case; kNoSlot for any other letter.
size_t SlotOf(char letter) {
  letter = dos::UpperAsciiChar(letter);
  for (size_t i = 0; i < sizeof kTypeLetters; ++i) {
    if (kTypeLetters[i] == letter) return i;
  }
  return kNoSlot;
}

}  // namespace

BaseMaker SetBaseMaker(char letter, BaseMaker maker) {
  const size_t i = SlotOf(letter);
  if (i == kNoSlot) return nullptr;
  BaseMaker old = Makers()[i];
  Makers()[i] = maker;
  return old;
}

bool MakeBase(BaseHandle& base, const std::string& area_id) {
  base.reset();
  if (area_id.empty()) return false;
  const size_t i = SlotOf(area_id[0]);
  if (i == kNoSlot || Makers()[i] == nullptr) return false;
  base.reset(Makers()[i]());
  if (!base) return false;
  base->SetBasePath(area_id.substr(1, 128));
  return true;
}

bool OpenArea(BaseHandle& base, const std::string& area_id) {
  if (!MakeBase(base, area_id)) return false;
  if (!base->BaseExists() && base->CreateBase(kNewBaseMaxMsgs, kNewBaseKeepDays) != 0) {
    ReleaseBase(base);
    return false;
  }
  if (base->OpenBase() != 0) {
    ReleaseBase(base);
    return false;
  }
  return true;
}

bool CloseArea(BaseHandle& base) {
  if (!base) return false;
  uint16_t status = base->CloseBase();
  ReleaseBase(base);
  return status == 0;
}

void ReleaseBase(BaseHandle& base) { base.reset(); }
