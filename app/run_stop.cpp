#include "app/run_stop.h"

RunStop RunStop::IoFailure(const std::string& what, const std::string& file, uint16_t code,
                           const std::string& detail) {
  RunStop stop;
  stop.now = true;
  stop.exit_status = (code >= 1 && code <= 255) ? code : 255;
  stop.message = "rvquil: error " + std::to_string(code) + " " + what + " " + file;
  if (!detail.empty()) stop.message += " (" + detail + ")";
  return stop;
}
