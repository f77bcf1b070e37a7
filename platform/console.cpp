#include "platform/console.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/restrict_warning.h"
#include "platform/terminal.h"

namespace dos {

namespace {

// PC colour numbers (blue bit first) to ANSI/curses numbers (red bit first).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool BlankCell(Cell cell, bool colour) {
  const bool blank_char = cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
  if (!colour) return blank_char;
  return blank_char && (cell.attr & 0x70) == 0;
}

std::string Sgr(uint8_t attr) {
  std::string s = "\033[0;";
  if (attr & 0x08) s += "1;";
  if (attr & 0x80) s += "5;";
  RVQ_RESTRICT_WARNING_OFF
  s += "3" + std::to_string(kAnsiColor[attr & 7]) + ";4" +
       std::to_string(kAnsiColor[(attr >> 4) & 7]) + "m";
  RVQ_RESTRICT_WARNING_ON
  return s;
}

// Headless: nothing is drawn; printed lines are plain UTF-8 text. A user
// may still sit at the terminal (one the backend cannot use).
class HeadlessOutput : public ScreenOutput {
 public:
  ScreenViewer Viewer() const override { return StandardTerminal(); }
  void Present(const Screen&) override {}
  void PrintLines(const Screen& screen, int first_row, int last_row) override {
    const std::string text = ScreenLinesText(screen, first_row, last_row, false);
    // A failed write to standard output cannot be reported anywhere else.
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
  }
};

}  // namespace

std::string ScreenLinesText(const Screen& screen, int first_row, int last_row, bool colour,
                            bool utf8) {
  std::string out;
  if (first_row < 1) first_row = 1;
  if (last_row > kScreenRows) last_row = kScreenRows;
  for (int row = first_row; row <= last_row; ++row) {
    int last = kScreenColumns;
    while (last >= 1 && BlankCell(screen.GetCell(last, row), colour)) --last;
    int current_attr = -1;
    for (int col = 1; col <= last; ++col) {
      const Cell cell = screen.GetCell(col, row);
      if (colour && cell.attr != current_attr) {
        out += Sgr(cell.attr);
        current_attr = cell.attr;
      }
      if (utf8) {
        out += Cp437ToUtf8(cell.ch);
      } else {
        out.push_back(Cp437ToAscii(cell.ch));
      }
    }
    if (colour && current_attr >= 0) out += "\033[0m";
    out += '\n';
  }
  return out;
}

Console::Console(ConsoleMode mode) {
  if (mode == ConsoleMode::kAuto && Terminal::Available()) {
    auto terminal = std::make_unique<Terminal>();
    terminal_ = terminal.get();
    if (terminal->Colors() < 8) screen_.SetVideoMode(kVideoModeMono);
    keyboard_ = std::make_unique<TerminalKeyboard>(*terminal, screen_);
    output_ = std::move(terminal);
  } else {
    output_ = std::make_unique<HeadlessOutput>();
    keyboard_ = std::make_unique<StreamKeyboard>(0);
  }
  screen_.SetOutput(output_.get());
}

Console::~Console() {
  screen_.SetOutput(nullptr);
  keyboard_.reset();
  output_.reset();  // the terminal leaves curses mode and the alternate screen
}

}  // namespace dos
