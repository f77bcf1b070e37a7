// The ncursesw backend: shows a Screen on the user's terminal and reads its
// keys as PC key codes. Curses mode (the terminal's alternate screen, so the
// user's own screen comes back at the end) is entered lazily, on the first
// Present or key read, and left by Stop or the destructor; a program that
// only prints lines (help) never enters it. A terminal larger than 80 x 25
// shows the screen at its top-left, a smaller one clips it.
#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace dos {

// Standard input and output as they are now: a terminal of this process's
// foreground (not a background job) with its size and TERM, or no terminal.
// drawn is false: whether the terminal is used is the console's choice.
ScreenViewer StandardTerminal();

class Terminal : public ScreenOutput {
 public:
  // True when standard input and output are a terminal of this process's
  // foreground (StandardTerminal) whose type is known to the terminfo
  // database with cursor addressing; on any other (TERM unset, unknown or
  // "dumb") the program runs headless. Sets the locale from the environment
  // (needed for the Unicode glyphs).
  static bool Available();

  Terminal();
  ~Terminal() override;  // Stop()
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Enters curses mode (newterm on standard output and input); true when it
  // is (or already was) active, false when newterm failed.
  bool Start();
  bool Started() const;
  // Leaves curses mode and the alternate screen; harmless when not started.
  void Stop();
  // Number of colours of the terminal (from terminfo), 0 for none.
  int Colors() const;

  // ScreenOutput: Present starts curses mode if needed and draws the cells,
  // cursor and cursor shape. PrintLines leaves curses mode if it was active
  // and writes the rows as UTF-8 lines with their colours.
  void Present(const Screen& screen) override;
  void PrintLines(const Screen& screen, int first_row, int last_row) override;
  // StandardTerminal, drawn; its size from the terminfo entry when the
  // terminal does not tell it.
  ScreenViewer Viewer() const override;

  // One key from the terminal, blocking; unknown keys and sequences are
  // skipped. False when curses mode cannot be started or input has ended.
  bool ReadKey(KeyCode* key);

 private:
  // curs_set: 0 hidden, 1 normal, 2 tall (very visible); nothing when it is
  // what was asked last.
  void SetCursor(int visibility);

  struct State;
  std::unique_ptr<State> state_;
};

// Keys from the terminal, showing the screen before every read. Should the
// terminal fail to start, keys come from standard input as when headless.
class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(Terminal& terminal, const Screen& screen);

 protected:
  KeyCode NextKey() override;

 private:
  Terminal& terminal_;
  const Screen& screen_;
  std::unique_ptr<StreamKeyboard> fallback_;
};

}  // namespace dos
