/*
 * Reaches a base in stages: the AreaId text is checked, the object built, the files looked for or
 * created, and the base opened. A stage that fails puts one line in error and ends the chain, so
 * the later ones can rely on a non-null handle. A base found missing is dropped with reset, while
 * a failed OpenBase or CreateBase goes through ReleaseBase.
 */
#include "tools/base_access.h"

#include "msgbase/all_formats.h"
#include "support/text.h"

using msgbase::BaseHandle;
using msgbase::kBaseFormatLetters;
using support::LongToText;

namespace tools {

namespace {

constexpr size_t kMaxBasePath = 128;

// The type letters of the format table as a sentence lists them: "F, J or S".
std::string TypeLetters() {
  std::string text;
  for (size_t i = 0; i < kBaseFormatLetters.size(); ++i) {
    // The separator goes before each letter but the first: for F, J, S the steps add "F", then ",
    // J", then " or S", the last chosen because 2 + 1 equals the size.
    if (i > 0) text += i + 1 == kBaseFormatLetters.size() ? " or " : ", ";
    text += kBaseFormatLetters[i];
  }
  return text;
}

std::string FormatName(char letter) {
  const msgbase::BaseFormat* format = msgbase::FindBaseFormat(letter);
  return format != nullptr ? format->name : "?";
}

// The AreaId checked (see FindBase) and the object built; whether the base
// is there is not asked yet.
bool MakeNamedBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  base.reset();
  // An empty AreaId must be refused by the letter check, since substr(1) below throws on an empty
  // string.
  const char letter = area_id.empty() ? '\0' : area_id[0];
  if (msgbase::FindBaseFormat(letter) == nullptr) {
    error = "bad AreaId '" + area_id + "': it starts with a type letter " + TypeLetters();
    return false;
  }
  const std::string path = area_id.substr(1);
  if (path.empty()) {
    error = "bad AreaId '" + area_id + "': no base path after the type letter";
    return false;
  }
  // A path of exactly 128 characters still passes.
  if (path.size() > kMaxBasePath) {
    error = "bad AreaId: the base path is longer than " + LongToText(kMaxBasePath) + " characters";
    return false;
  }
  if (!msgbase::MakeBase(base, area_id)) {
    error = "no memory for a " + FormatName(letter) + " base";
    return false;
  }
  return true;
}

// OpenBase on a base that is there.
bool OpenFoundBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  const uint16_t code = base->OpenBase();
  if (code != 0) {
    msgbase::ReleaseBase(base);
    error = "the base " + area_id.substr(1) + " cannot be opened (code " + LongToText(code) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool FindBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  if (!MakeNamedBase(area_id, base, error)) return false;
  if (!base->BaseExists()) {
    base.reset();
    error = "no " + FormatName(area_id[0]) + " base at " + area_id.substr(1);
    return false;
  }
  return true;
}

bool OpenExistingBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  // The order matters: OpenFoundBase dereferences base, which is set only when FindBase succeeded.
  return FindBase(area_id, base, error) && OpenFoundBase(area_id, base, error);
}

bool OpenBaseToPost(const std::string& area_id, bool create, BaseHandle& base, std::string& error) {
  if (!create) return OpenExistingBase(area_id, base, error);
  if (!MakeNamedBase(area_id, base, error)) return false;
  // An existing base is left as it is, even with create, and goes straight to being opened.
  if (!base->BaseExists()) {
    const uint16_t code = base->CreateBase(msgbase::kNewBaseMaxMsgs, msgbase::kNewBaseKeepDays);
    if (code != 0) {
      msgbase::ReleaseBase(base);
      error =
          "the base " + area_id.substr(1) + " cannot be created (code " + LongToText(code) + ")";
      return false;
    }
  }
  return OpenFoundBase(area_id, base, error);
}

}  // namespace tools
