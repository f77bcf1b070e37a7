/*
 * Turns a base path into its directory prefix and recognises compose files by name alone.
 */
#include "msgbase/fido/fido_names.h"

#include "support/text.h"

namespace msgbase {

namespace {

constexpr size_t kBasePathChars = 110;
constexpr size_t kComposeNameLength = 8;

}  // namespace

std::string FidoBaseDirectory(const std::string& base_path) {
  std::string base = base_path.substr(0, kBasePathChars);
  support::AddBackslash(base);
  return base;
}

bool IsFidoComposeName(const std::string& name) {
  // Without the length test an empty name would pass the digit loop.
  if (name.size() != kComposeNameLength) return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace msgbase
