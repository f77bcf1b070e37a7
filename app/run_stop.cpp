/*
 * Composes failure results; IoFailure passes its text through Failure, so both get the prefix that
 * LogText takes off.
 */
#include "app/run_stop.h"

namespace app {

namespace {
constexpr char kMessagePrefix[] = "rvquil: ";
}  // namespace

RunStop RunStop::Failure(int exit_status, const std::string& text) {
  return {true, exit_status, kMessagePrefix + text};
}

RunStop RunStop::IoFailure(const std::string& what, const std::string& file, uint16_t code,
                           const std::string& detail) {
  std::string text = "error " + std::to_string(code) + " " + what + " " + file;
  if (!detail.empty()) text += " (" + detail + ")";
  return Failure((code >= 1 && code <= 255) ? code : 255, text);
}

std::string RunStop::LogText() const {
  const std::string prefix = kMessagePrefix;
  // Searching from position 0 matches only at the start, so an empty or unprefixed message comes
  // back unchanged.
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace app
