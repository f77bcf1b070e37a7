#include "platform/terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/console.h"
#include "platform/cp437.h"

// term.h defines these as macros for the terminfo capabilities; they would
// clash with ordinary names below.
#undef lines
#undef columns

namespace dos {

namespace {

// PC colour numbers (blue bit first) to curses numbers (red bit first).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A lone Esc: ncurses waits this long for the rest of a known sequence, and
// the decoder as long again for an unknown one.
constexpr int kEscDelayMs = 25;

// Our own curses key codes for sequences the terminfo entry lacks.
constexpr int kFirstOwnKey = KEY_MAX + 1;

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Whether tigetstr found a string: it answers a null pointer for a name the
// entry lacks and (char*)-1 for a capability that is not a string.
bool IsCapabilityString(const char* value) {
  return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

// A string capability the entry has and that is not empty.
bool HasCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  return IsCapabilityString(value) && *value != '\0';
}

}  // namespace

struct Terminal::State {
  SCREEN* screen = nullptr;
  bool started = false;
  bool failed = false;
  bool utf8 = false;
  int colors = 0;         // of the terminfo entry
  int entry_columns = 0;  // the size setupterm found, for a terminal that
  int entry_rows = 0;     // does not tell its own
  bool sixteen = false;   // 16 foreground colours, else bright is bold
  bool have_color = false;
  std::map<int, KeyCode> keys;  // curses key code -> PC key
  const Screen* last_screen = nullptr;
  int cursor = -1;  // the curs_set state asked last (-1: none yet)
  // One input event read ahead while decoding an escape sequence.
  bool pending = false;
  int pending_result = 0;
  wint_t pending_char = 0;
};

ScreenViewer StandardTerminal() {
  ScreenViewer viewer;
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return viewer;
  // A job in the background of the terminal's session (started with '&')
  // would be stopped by SIGTTOU the moment it set the terminal up, and never
  // end by itself: it runs without the terminal instead. A terminal that is
  // not our controlling one (tcgetpgrp fails) stops nobody.
  const pid_t group = getpgrp();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground >= 0 && foreground != group) return viewer;
  }
  viewer.terminal = true;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    viewer.columns = size.ws_col;
    viewer.rows = size.ws_row;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr) viewer.type = term;
  return viewer;
}

bool Terminal::Available() {
  std::setlocale(LC_ALL, "");
  const ScreenViewer viewer = StandardTerminal();
  if (!viewer.terminal || viewer.type.empty()) return false;
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
  // Without cursor addressing (TERM=dumb) the cells cannot be placed: the
  // screen would come out as a stream of garbage.
  const bool addressable = HasCapability("cup");
  // The entry was only looked at; newterm makes its own.
  (void)del_curterm(cur_term);
  return addressable;
}

Terminal::Terminal() : state_(new State) {
  std::setlocale(LC_ALL, "");
  state_->utf8 = LocaleIsUtf8();
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) == OK) {
    const int colors = tigetnum(const_cast<char*>("colors"));
    state_->colors = colors > 0 ? colors : 0;
    // setupterm puts the size it found (the terminal's, or the entry's)
    // into these two.
    state_->entry_columns = std::max(tigetnum(const_cast<char*>("cols")), 0);
    state_->entry_rows = std::max(tigetnum(const_cast<char*>("lines")), 0);
    (void)del_curterm(cur_term);  // only looked at
  }
}

ScreenViewer Terminal::Viewer() const {
  ScreenViewer viewer = StandardTerminal();
  viewer.drawn = true;
  if (viewer.columns == 0 || viewer.rows == 0) {
    viewer.columns = state_->entry_columns;
    viewer.rows = state_->entry_rows;
  }
  return viewer;
}

Terminal::~Terminal() { Stop(); }

int Terminal::Colors() const { return state_->colors; }

bool Terminal::Started() const { return state_->started; }

bool Terminal::Start() {
  State& s = *state_;
  if (s.started) return true;
  if (s.failed) return false;
  s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    s.failed = true;
    return false;
  }
  set_term(s.screen);
  // Every call below only sets a mode; a terminal refusing one still works.
  (void)cbreak();
  (void)noecho();
  (void)nonl();
  (void)intrflush(stdscr, FALSE);
  (void)keypad(stdscr, TRUE);
  (void)meta(stdscr, TRUE);
  (void)leaveok(stdscr, FALSE);
  (void)set_escdelay(kEscDelayMs);
  s.have_color = has_colors() && start_color() == OK;
  if (s.have_color) {
    s.sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
    const int fgs = s.sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgs; ++fg) {
        const short cfg = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
        (void)init_pair(static_cast<short>(1 + fg + bg * fgs), cfg, kCursesColor[bg]);
      }
    }
  }

  s.keys.clear();
  const std::pair<int, uint8_t> plain[] = {
      {KEY_UP, kScanUp},          {KEY_DOWN, kScanDown},   {KEY_LEFT, kScanLeft},
      {KEY_RIGHT, kScanRight},    {KEY_HOME, kScanHome},   {KEY_END, kScanEnd},
      {KEY_IC, kScanIns},         {KEY_DC, kScanDel},      {KEY_PPAGE, kScanPageUp},
      {KEY_NPAGE, kScanPageDown}, {KEY_A1, kScanHome},     {KEY_C1, kScanEnd},
      {KEY_A3, kScanPageUp},      {KEY_C3, kScanPageDown}, {KEY_SELECT, kScanEnd},
      {KEY_FIND, kScanHome},
  };
  for (const auto& [code, scan] : plain) s.keys[code] = KeyCode::Scan(scan);
  s.keys[KEY_BACKSPACE] = KeyCode::Ascii(kKeyBackspace);
  s.keys[KEY_ENTER] = KeyCode::Ascii(kKeyEnter);

  // Ctrl-Left, Ctrl-Right and Ctrl-End: the entry's own codes where it has
  // them, and the xterm, tmux and rxvt sequences in any case.
  struct CtrlKey {
    const char* capability;
    uint8_t scan;
    const char* sequences[3];
  };
  const CtrlKey ctrl[] = {
      {"kLFT5", kScanCtrlLeft, {"\033[1;5D", "\033Od", nullptr}},
      {"kRIT5", kScanCtrlRight, {"\033[1;5C", "\033Oc", nullptr}},
      {"kEND5", kScanCtrlEnd, {"\033[1;5F", "\033[4;5~", "\033[8^"}},
  };
  int own = kFirstOwnKey;
  for (const CtrlKey& k : ctrl) {
    const char* value = tigetstr(const_cast<char*>(k.capability));
    if (IsCapabilityString(value)) {
      const int code = key_defined(value);
      if (code > 0) s.keys[code] = KeyCode::Scan(k.scan);
    }
    for (const char* seq : k.sequences) {
      if (seq == nullptr) continue;
      int code = key_defined(seq);
      if (code == 0 && define_key(seq, own) == OK) code = own++;
      if (code > 0) s.keys[code] = KeyCode::Scan(k.scan);
    }
  }
  s.cursor = -1;
  s.started = true;
  return true;
}

void Terminal::Stop() {
  State& s = *state_;
  if (!s.started) return;
  set_term(s.screen);
  (void)curs_set(1);
  (void)endwin();  // leaves the alternate screen: the user's screen is back
  delscreen(s.screen);
  s.screen = nullptr;
  s.started = false;
  s.pending = false;
}

void Terminal::Present(const Screen& screen) {
  if (!Start()) return;
  State& s = *state_;
  s.last_screen = &screen;
  const int rows = LINES < kScreenRows ? LINES : kScreenRows;
  const int cols = COLS < kScreenColumns ? COLS : kScreenColumns;
  cchar_t line[kScreenColumns];
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const Cell cell = screen.GetCell(col + 1, row + 1);
      wchar_t glyph[2] = {0, 0};
      glyph[0] = s.utf8 ? static_cast<wchar_t>(Cp437ToUnicode(cell.ch))
                        : static_cast<wchar_t>(Cp437ToAscii(cell.ch));
      const int fg = cell.attr & 15;
      const int bg = (cell.attr >> 4) & 7;
      attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
      short pair = 0;
      if (s.have_color) {
        if (s.sixteen) {
          pair = static_cast<short>(1 + fg + bg * 16);
        } else {
          pair = static_cast<short>(1 + (fg & 7) + bg * 8);
          if (fg & 8) attrs |= A_BOLD;
        }
      } else {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
      }
      (void)setcchar(&line[col], glyph, attrs, pair, nullptr);
    }
    (void)mvadd_wchnstr(row, 0, line, cols);
  }
  const int crow = screen.CursorRow() - 1, ccol = screen.CursorColumn() - 1;
  if (screen.CursorHidden() || crow >= rows || ccol >= cols) {
    SetCursor(0);
  } else {
    // A tall shape (the insert cursor) shows as the very visible cursor.
    const bool tall = screen.CursorEnd() >= screen.CursorStart() + 3;
    SetCursor(tall ? 2 : 1);
    (void)move(crow, ccol);
  }
  (void)refresh();
}

void Terminal::SetCursor(int visibility) {
  State& s = *state_;
  if (visibility == s.cursor) return;
  // The very visible cursor of tmux and screen (ESC [34l) does not undo a
  // hidden one: from hidden, the cursor is shown normally first, then made
  // tall where the terminal has a tall shape. Without one it stays normal.
  if (visibility == 2 && s.cursor != 1) (void)curs_set(1);
  if (curs_set(visibility) == ERR && visibility == 2) (void)curs_set(1);
  s.cursor = visibility;
}

void Terminal::PrintLines(const Screen& screen, int first_row, int last_row) {
  Stop();
  const std::string text =
      ScreenLinesText(screen, first_row, last_row, state_->colors >= 8, state_->utf8);
  // A failed write to the terminal cannot be reported anywhere else.
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  (void)std::fflush(stdout);
}

namespace {

// The bytes after an ESC, read from curses with a timeout. Anything that is
// not a byte (a function key curses recognised, a wide character) is kOther
// and kept for the next read, unless the decoder says it belongs to the Alt
// key it ends.
class CursesBytes : public ByteSource {
 public:
  CursesBytes(bool* pending, int* pending_result, wint_t* pending_char)
      : pending_(pending), result_(pending_result), char_(pending_char) {}
  int Next(int timeout_ms) override {
    if (*pending_) return kTimeout;
    timeout(timeout_ms);
    wint_t ch = 0;
    const int r = get_wch(&ch);
    timeout(-1);
    if (r == ERR) return kTimeout;
    if (r == OK && ch < 128) return static_cast<int>(ch);
    *pending_ = true;
    *result_ = r;
    *char_ = ch;
    return kOther;
  }

 private:
  bool* pending_;
  int* result_;
  wint_t* char_;
};

}  // namespace

bool Terminal::ReadKey(KeyCode* key) {
  if (!Start()) return false;
  State& s = *state_;
  for (;;) {
    int r;
    wint_t ch = 0;
    if (s.pending) {
      s.pending = false;
      r = s.pending_result;
      ch = s.pending_char;
    } else {
      errno = 0;
      r = get_wch(&ch);
    }
    if (r == ERR) {
      if (errno == EINTR) continue;  // a signal, not the end of input
      return false;                  // input has ended or fails
    }
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        if (s.last_screen != nullptr) Present(*s.last_screen);
        continue;
      }
      const auto found = s.keys.find(static_cast<int>(ch));
      if (found == s.keys.end()) continue;  // a key the program has no use for
      *key = found->second;
      return true;
    }
    if (ch == kKeyEsc) {
      CursesBytes bytes(&s.pending, &s.pending_result, &s.pending_char);
      int pushback = -1;
      // A terminal sends the bytes of one key together: whatever follows
      // ESC within the delay is part of it (Alt+letter), never a second key.
      const DecodeResult d =
          DecodeEscape(bytes, kEscDelayMs, key, &pushback, EscapeFollow::kAltKey);
      if (pushback == ByteSource::kOther) s.pending = false;
      if (pushback >= 0) {
        s.pending = true;
        s.pending_result = OK;
        s.pending_char = static_cast<wint_t>(pushback);
      }
      if (d == DecodeResult::kKey) return true;
      if (d == DecodeResult::kEnd) return false;
      continue;
    }
    if (ch == '\r' || ch == '\n') {
      *key = KeyCode::Ascii(kKeyEnter);
      return true;
    }
    if (ch == 127) {
      *key = KeyCode::Ascii(kKeyBackspace);
      return true;
    }
    if (ch < 128) {
      *key = KeyCode::Ascii(static_cast<uint8_t>(ch));
      return true;
    }
    const int cp437 = UnicodeToCp437(static_cast<char32_t>(ch));
    if (cp437 < 0) continue;  // no such character on the PC
    *key = KeyCode::Ascii(static_cast<uint8_t>(cp437));
    return true;
  }
}

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, const Screen& screen)
    : terminal_(terminal), screen_(screen) {}

KeyCode TerminalKeyboard::NextKey() {
  if (!fallback_) {
    terminal_.Present(screen_);
    KeyCode key;
    if (terminal_.ReadKey(&key)) return key;
    // The terminal could not be opened or its input ended: standard input
    // takes over, which ends in Esc for ever.
    fallback_ = std::make_unique<StreamKeyboard>(0);
  }
  return fallback_->ReadKeyCode();
}

}  // namespace dos
