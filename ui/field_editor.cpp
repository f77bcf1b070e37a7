/*
 * Runs a modal edit of one field: EditField hands a copy of the text to a FieldEdit, whose loop
 * redraws the field, reads one key and lets a handler change the text and cursor position. The
 * caller's text is replaced only after Enter, and the result is then drawn again in the display
 * colours. Ctrl-P opens EnterColorCode, which itself calls EditField, so the shared settings in
 * ui.editor are saved and put back around that inner edit.
 */
#include "ui/field_editor.h"

#include <algorithm>

#include "platform/dos_text.h"
#include "ui/color_text.h"
#include "ui/frames.h"
#include "ui/saved_region.h"

namespace ui {

namespace {

constexpr uint8_t kFillChar = 176;
constexpr std::size_t kMaxText = 255;

// Where Ctrl-Left and Ctrl-Right stop: a blank, a '.' or a path separator
// ('/' as '\').
bool IsWordBreak(char c) { return c == ' ' || c == '.' || dos::IsSeparator(c); }

bool EndsInSeparator(const std::string& text) {
  return !text.empty() && dos::IsSeparator(text.back());
}

// The edit in progress: text, position P and first shown position F, all
// counted from 1 as the user sees them.
class FieldEdit {
 public:
  // The field start is kept twice: window coordinates for GotoXY and screen coordinates for
  // SetCell. The widths are copied because the colour dialog changes ui.editor while this edit is
  // still open.
  FieldEdit(TextUi& ui, std::string text, int max_length)
      : ui_(ui),
        s_(ui.editor),
        text_(std::move(text)),
        max_(max_length),
        width_(std::max(ui.editor.display_width, 0)),
        scrolling_(width_ > 0 && width_ < max_length),
        cells_(width_ > 0 ? width_ : max_length),
        start_x_(ui.screen.WhereX()),
        start_y_(ui.screen.WhereY()),
        start_col_(ui.screen.CursorColumn()),
        start_row_(ui.screen.CursorRow()),
        insert_(ui.editor.insert_mode) {}

  // Reads keys until Enter (true) or Esc (false).
  bool Run() {
    ShowShape();
    SetColors(ui_, s_.edit_fg, s_.edit_bg);
    for (;;) {
      // Handlers only change the state; this redraw before each key makes their changes visible.
      Place();
      const dos::KeyCode key = ui_.keyboard.ReadKeyCode();
      if (key.extended) {
        ExtendedKey(key.code);
        continue;
      }
      switch (key.code) {
        case dos::kKeyEnter:
          return true;
        case dos::kKeyEsc:
          return false;
        case dos::kKeyBackspace:
          Backspace();
          break;
        case dos::kKeyCtrlP:
          ColorCode();
          break;
        default:
          // Control codes without a case above, such as Tab, are dropped.
          if (key.code >= 32) Typed(static_cast<char>(key.code));
      }
    }
  }

  const std::string& text() const { return text_; }
  int start_x() const { return start_x_; }
  int start_y() const { return start_y_; }
  int start_col() const { return start_col_; }
  int start_row() const { return start_row_; }
  int cells() const { return cells_; }

 private:
  int Length() const { return static_cast<int>(text_.size()); }

  void ShowShape() {
    if (insert_) {
      SetInsertCursor(ui_);
    } else {
      SetNormalCursor(ui_);
    }
  }

  void Typed(char c) {
    // With a full text of 8, End puts P at 9, where nothing may be typed.
    if (p_ > max_) return;
    // A character the field refuses changes nothing, so it is checked
    // before the text makes room for it.
    if (s_.digits_only && !((c >= '0' && c <= '9') || (c == '-' && p_ == 1))) return;
    if (s_.upper_case) c = dos::UpperAsciiChar(c);
    const std::size_t at = static_cast<std::size_t>(p_ - 1);
    // At the last position even insert mode replaces, since there is no room behind it to shift
    // into.
    if (insert_ && p_ != max_) {
      // Fullness is measured before the insertion: with a maximum of 8, Z typed at the start of
      // "ABCDEFGH" drops the H and gives "ZABCDEFG".
      const bool full = Length() >= max_;
      text_.insert(at, 1, c);
      if (full) text_.pop_back();
    } else if (at < text_.size()) {
      text_[at] = c;
    } else {
      // P is at most one behind the text, so appending lands exactly at P.
      text_.push_back(c);
    }
    ++p_;
  }

  void Backspace() {
    if (p_ <= 1) return;
    // Must be tested before P moves. Stepping the window back by two keeps one character visible
    // left of the cursor: P 7, F 7 become P 6, F 5.
    const bool at_left_edge = scrolling_ && p_ == f_;
    text_.erase(static_cast<std::size_t>(p_ - 2), 1);
    --p_;
    if (at_left_edge) f_ = std::max(1, f_ - 2);
  }

  void ColorCode() {
    const std::string code = EnterColorCode(ui_);
    // The dialog's own edit left the cursor hidden and used its own shape and colours, so all
    // three are set again, also after Esc.
    SetCursorVisible(ui_, true);
    ShowShape();
    SetColors(ui_, s_.edit_fg, s_.edit_bg);
    if (code.empty() || p_ == max_) return;
    const std::string inserted = "%" + code + "%";
    // A code goes in whole or not at all. The limit here is 255, not the field's maximum, so codes
    // may lengthen the text beyond it.
    if (text_.size() + inserted.size() > kMaxText) return;
    text_.insert(static_cast<std::size_t>(p_ - 1), inserted);
    // The cursor moves behind what was inserted, whatever its length.
    p_ += static_cast<int>(inserted.size());
  }

  void ExtendedKey(uint8_t scan) {
    switch (scan) {
      case dos::kScanHome:
        p_ = 1;
        break;
      case dos::kScanEnd:
        p_ = Length() + 1;
        break;
      case dos::kScanLeft:
        if (p_ > 1) --p_;
        break;
      case dos::kScanRight:
        if (p_ <= Length()) ++p_;
        break;
      case dos::kScanIns:
        // Only this edit's copy is switched; ui.editor.insert_mode is not touched.
        insert_ = !insert_;
        ShowShape();
        break;
      case dos::kScanDel:
        if (p_ <= Length()) text_.erase(static_cast<std::size_t>(p_ - 1), 1);
        break;
      case dos::kScanCtrlLeft:
        p_ = PreviousWord();
        break;
      case dos::kScanCtrlRight:
        p_ = NextWord();
        break;
      case dos::kScanCtrlEnd:
        // Blanks overwrite the rest, so the length stays: "ABCDEF" from position 3 becomes "AB"
        // and four blanks.
        for (int j = p_; j <= Length(); ++j) text_[static_cast<std::size_t>(j - 1)] = ' ';
        break;
      default:
        break;  // Up, Down and the rest
    }
  }

  // True when j is no break but the position before it is. Needs 2 <= j <= Length(), as both are
  // read; in "AB CD.EF" positions 4 and 7 qualify.
  bool WordStart(int j) const {
    return !IsWordBreak(text_[static_cast<std::size_t>(j - 1)]) &&
           IsWordBreak(text_[static_cast<std::size_t>(j - 2)]);
  }

  int PreviousWord() const {
    for (int j = std::min(p_ - 1, Length()); j >= 2; --j) {
      if (WordStart(j)) return j;
    }
    // Position 1 has nothing before it to test, so it serves as the last stop.
    return 1;
  }

  int NextWord() const {
    for (int j = std::max(p_ + 1, 2); j <= Length(); ++j) {
      if (WordStart(j)) return j;
    }
    return Length() + 1;
  }

  // Shows the text (fill characters behind it) and places the cursor.
  void Place() {
    int offset;
    if (!scrolling_) {
      offset = p_ - 1;
    } else {
      if (p_ < f_) f_ = p_;
      // On reaching the last cell the window is pulled along so that the cursor stays there: with
      // width 5, P 11 gives F 7 and offset 4.
      if (p_ >= f_ + width_ - 1) {
        f_ = p_ - width_ + 1;
        offset = width_ - 1;
      } else {
        offset = p_ - f_;
      }
    }
    const int first = scrolling_ ? f_ : 1;
    const uint8_t attr = Attr(s_.edit_fg, s_.edit_bg);
    const std::size_t first_at = static_cast<std::size_t>(first - 1);
    for (int i = 0; i < cells_; ++i) {
      const std::size_t at = first_at + static_cast<std::size_t>(i);
      const uint8_t ch = at < text_.size() ? static_cast<uint8_t>(text_[at]) : kFillChar;
      ui_.screen.SetCell(start_col_ + i, start_row_, dos::Cell{ch, attr});
    }
    ui_.screen.GotoXY(start_x_ + offset, start_y_);
  }

  TextUi& ui_;
  EditorSettings& s_;
  std::string text_;
  const int max_;
  const int width_;
  const bool scrolling_;
  const int cells_;
  const int start_x_, start_y_, start_col_, start_row_;
  bool insert_;
  // Kept within 1 to Length() + 1, which every index computed from it relies on.
  int p_ = 1;
  // Used only while scrolling; Place corrects it before each drawing.
  int f_ = 1;
};

}  // namespace

bool EditField(TextUi& ui, std::string& text, int max_length) {
  EditorSettings& s = ui.editor;
  const int max = std::clamp(max_length, 1, 255);
  dos::Screen& screen = ui.screen;
  SetCursorVisible(ui, true);
  const uint8_t saved_attr = screen.TextAttr();
  const bool saved_insert = s.insert_mode;

  FieldEdit edit(ui, text, max);
  const bool entered = edit.Run();
  if (entered) {
    text = edit.text();
    if (s.path_mode && !text.empty() && !EndsInSeparator(text)) text.push_back('\\');
  } else if (s.esc_empties) {
    text.clear();
  }  // else Esc: the starting text stays
  s.escaped = !entered;

  // Final display in the display colours.
  SetColors(ui, s.display_fg, s.display_bg);
  // The whole field is blanked first, because the text written next may be shorter and fill
  // characters would remain.
  for (int i = 0; i < edit.cells(); ++i) {
    screen.SetCell(edit.start_col() + i, edit.start_row(), dos::Cell{' ', screen.TextAttr()});
  }
  screen.GotoXY(edit.start_x(), edit.start_y());
  if (s.color_display) {
    WriteColored(ui, FitVisible(text, edit.cells()));
  } else if (s.display_width != 0) {
    const std::string shown = text.substr(0, static_cast<std::size_t>(s.display_width));
    for (char c : shown) screen.Put(static_cast<uint8_t>(c));
  } else {
    for (char c : FitVisible(text, max)) screen.Put(static_cast<uint8_t>(c));
  }

  screen.GotoXY(edit.start_x(), edit.start_y());
  // Comes after all writing, since colour codes in the text also change the current attribute.
  screen.SetTextAttr(saved_attr);
  s.insert_mode = saved_insert;
  SetCursorVisible(ui, false);
  return !entered;
}

std::string EnterColorCode(TextUi& ui) {
  dos::Screen& screen = ui.screen;
  const int win_left = screen.WindowLeft(), win_top = screen.WindowTop();
  const int win_right = screen.WindowRight(), win_bottom = screen.WindowBottom();
  const int x = screen.WhereX(), y = screen.WhereY();
  // The full copy also preserves the caller's escaped flag, which the inner EditField overwrites.
  const EditorSettings saved = ui.editor;

  EditorSettings& s = ui.editor;
  s.display_width = 0;
  // Overwriting lets typed digits replace the preset: 2 turns "070" into "270".
  s.insert_mode = false;
  // The empty text tells ColorCode that the dialog was left with Esc.
  s.esc_empties = true;
  s.digits_only = true;
  s.edit_fg = kWhite;
  s.edit_bg = kBlue;
  s.display_fg = kCyan;
  s.display_bg = kBlack;
  // A path field's settings would append a backslash to the digits.
  s.path_mode = false;
  s.upper_case = false;
  s.color_display = false;

  SavedRegion region;
  OpenWindow(ui, region, 28, 11, 52, 15, kCyan, kBlack, 8, "Color", true);
  screen.GotoXY(2, 2);
  screen.Write("Enter Sequence:");
  screen.GotoXY(2, 3);
  SetColors(ui, kLightBlue, kBlack);
  screen.Write(">");
  std::string code = "070";
  EditField(ui, code, 3);
  RestoreRegion(ui, region);

  // The window comes before the cursor, because x and y are relative to it.
  screen.SetWindow(win_left, win_top, win_right, win_bottom);
  screen.GotoXY(x, y);
  ui.editor = saved;
  return code;
}

}  // namespace ui
