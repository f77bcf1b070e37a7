#include "platform/terminal.h"

namespace dos {

struct Terminal::State {};

bool Terminal::Available() { return false; }
Terminal::Terminal() : state_(new State) {}
Terminal::~Terminal() { Stop(); }
bool Terminal::Start() { return false; }
bool Terminal::Started() const { return false; }
void Terminal::Stop() {}
int Terminal::Colors() const { return 0; }
void Terminal::Present(const Screen&) {}
void Terminal::PrintLines(const Screen&, int, int) {}
bool Terminal::ReadKey(KeyCode*) { return false; }

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, const Screen& screen)
    : terminal_(terminal), screen_(screen) {}

KeyCode TerminalKeyboard::NextKey() {
  if (!fallback_) {
    terminal_.Present(screen_);
    KeyCode key;
    if (terminal_.ReadKey(&key)) return key;
    fallback_ = std::make_unique<StreamKeyboard>(0);
  }
  return fallback_->ReadKeyCode();
}

}  // namespace dos
