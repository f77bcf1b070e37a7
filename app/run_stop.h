// How a step of the program ended. Most steps go on; a few end the program
// at once: a handled way out (exit status 0), or an unexpected input/output
// failure, whose code becomes the exit status and whose one-line message
// main() writes on standard error. Nothing below main() exits by itself.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct [[nodiscard]] RunStop {
  bool now = false;  // the program ends here
  int exit_status = 0;
  std::string message;  // empty on a handled way out

  static RunStop GoOn() { return {}; }
  // A handled way out: exit status 0, nothing on standard error.
  static RunStop End() { return {true, 0, {}}; }
  // A failure the program ends with: the exit status and the text, which
  // main() writes on standard error after "rvquil: ".
  static RunStop Failure(int exit_status, const std::string& text);
  // An input/output failure while doing what ("reading", "writing" ...) to
  // file. The exit status is the code; a code an exit status cannot carry
  // (0 or beyond 255) becomes 255, so a failure never reads as success.
  static RunStop IoFailure(const std::string& what, const std::string& file, uint16_t code,
                           const std::string& detail = {});

  // The message without its "rvquil: ", as a posting run logs it.
  std::string LogText() const;
};

}  // namespace app
