/*
 * Keeps a process-wide table of makers and uses it to turn an AreaId into a base object that is
 * named, created when missing and opened. OpenArea builds on MakeBase, and a failure after the
 * build goes through ReleaseBase, so the caller holds either an open base or an empty handle.
 * Makers must be in the table before an area is opened.
 */
#include "msgbase/opener.h"

#include <array>

#include "msgbase/all_formats.h"

namespace msgbase {

namespace {

// One slot per format of kBaseFormats, by its type letter in either case.
// No other letter names a base, whatever is put into the table.
std::array<BaseMaker, kBaseFormats.size()>& Makers() {
  static std::array<BaseMaker, kBaseFormats.size()> makers{};
  return makers;
}

constexpr size_t kNoSlot = kBaseFormats.size();

size_t SlotOf(char letter) { return BaseFormatIndex(letter); }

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
  // A bare letter is enough: substr at position 1 of a one-character id is valid and gives an
  // empty path.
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

}  // namespace msgbase
