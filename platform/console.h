// The program's screen and keyboard, chosen once in main(): the terminal
// backend when standard input and output are terminals and the terminal can
// be used, otherwise headless (nothing drawn, keys from standard input, see
// StreamKeyboard). The destructor restores the user's terminal.
//
//   dos::Console console;
//   int status = RunRavenquill(args, dir, console.screen(), console.keyboard());
//
// Everything drawn on screen() becomes visible at the next key read or at an
// explicit screen().Present(); screen().PrintLines(a, b) prints rows a..b on
// standard output (UTF-8 glyphs; with their colours on a terminal).
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace dos {

class Terminal;

enum class ConsoleMode { kAuto, kHeadless };

class Console {
 public:
  explicit Console(ConsoleMode mode = ConsoleMode::kAuto);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return *keyboard_; }
  // True when the terminal backend is in use.
  bool is_terminal() const { return terminal_ != nullptr; }

 private:
  Screen screen_;
  std::unique_ptr<ScreenOutput> output_;
  Terminal* terminal_ = nullptr;  // output_ when it is the terminal
  std::unique_ptr<Keyboard> keyboard_;
};

// The rows first_row..last_row as lines ending in '\n', trailing blanks cut:
// UTF-8 glyphs (utf8 false: ASCII stand-ins); with colour, each run of cells
// in one attribute starts with its ANSI SGR code and the line ends with a
// reset (bright text as bold, blink as blink).
std::string ScreenLinesText(const Screen& screen, int first_row, int last_row, bool colour,
                            bool utf8 = true);

}  // namespace dos
