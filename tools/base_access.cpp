#include "tools/base_access.h"

#include "support/text.h"

namespace {

constexpr size_t kMaxBasePath = 128;

std::string FormatName(char letter) {
  switch (letter) {
    case 'F':
    case 'f':
      return "*.MSG";
    case 'J':
    case 'j':
      return "JAM";
    default:
      return "Squish";
  }
}

}  // namespace

bool FindBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  base.reset();
  const char letter = area_id.empty() ? '\0' : area_id[0];
  if (letter == '\0' || std::string("FJSfjs").find(letter) == std::string::npos) {
    error = "bad AreaId '" + area_id + "': it starts with a type letter F, J or S";
    return false;
  }
  const std::string path = area_id.substr(1);
  if (path.empty()) {
    error = "bad AreaId '" + area_id + "': no base path after the type letter";
    return false;
  }
  if (path.size() > kMaxBasePath) {
    error = "bad AreaId: the base path is longer than " + LongToText(kMaxBasePath) + " characters";
    return false;
  }
  if (!MakeBase(base, area_id)) {
    error = "no memory for a " + FormatName(letter) + " base";
    return false;
  }
  if (!base->BaseExists()) {
    base.reset();
    error = "no " + FormatName(letter) + " base at " + path;
    return false;
  }
  return true;
}

bool OpenExistingBase(const std::string& area_id, BaseHandle& base, std::string& error) {
  if (!FindBase(area_id, base, error)) return false;
  const uint16_t code = base->OpenBase();
  if (code != 0) {
    ReleaseBase(base);
    error = "the base " + area_id.substr(1) + " cannot be opened (code " + LongToText(code) + ")";
    return false;
  }
  return true;
}
