// The PC text screen as an in-memory model: 80 x 25 cells of a code page 437
// character and an attribute byte (bits 0-3 text colour, 4-6 background,
// 7 blink), with the DOS console behaviour the program relies on: a text
// window, a cursor relative to it, a cursor shape, a current attribute,
// wrapping, scrolling and clearing. Columns and rows count from 1.
//
// Nothing here fails: a cell outside the screen is never written and reads
// as a blank in light grey on black. What is drawn becomes visible only when
// Present() is called (the keyboards call it before every blocking read); the
// model itself never talks to a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// BIOS video modes: 3 is the 80 x 25 colour text mode, 7 the monochrome one.
constexpr uint8_t kVideoModeColor = 3;
constexpr uint8_t kVideoModeMono = 7;

// Cursor start scan line that switches the cursor off (bit 5 set).
constexpr uint8_t kCursorOffStart = 32;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen;

// The terminal a screen is shown on, as the program finds it.
struct ScreenViewer {
  // Standard input and output are a terminal and this process is in its
  // foreground: a user sits at it and may type.
  bool terminal = false;
  // The cells are drawn on that terminal (the terminal backend, which needs
  // cursor addressing); a headless run draws nothing anywhere.
  bool drawn = false;
  int columns = 0, rows = 0;  // the terminal's size now; 0 when it cannot be told
  std::string type;           // TERM; empty when unset
};

// Where the cell model is shown. The console installs one; a screen without
// one is a pure model (tests), and then Present and PrintLines do nothing.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // Makes the current cells, cursor position and cursor shape visible.
  virtual void Present(const Screen& screen) = 0;
  // Prints rows first_row..last_row as plain lines on standard output, so
  // that they stay there after the program ends (help and error texts).
  virtual void PrintLines(const Screen& screen, int first_row, int last_row) = 0;
  // Who looks at what is presented; nobody unless the output says so.
  virtual ScreenViewer Viewer() const { return {}; }
};

class Screen {
 public:
  // Blank cells in light grey on black, the window the whole screen, the
  // cursor at 1,1 with scan lines 6 to 7, attribute light grey on black.
  Screen();

  // Direct cell access, absolute positions (1..80, 1..25).
  Cell GetCell(int column, int row) const;
  void SetCell(int column, int row, Cell cell);
  // Changes only the attribute byte (shadows).
  void SetCellAttr(int column, int row, uint8_t attr);

  // The text window, absolute. The rectangle is clipped to the screen; an
  // empty one is ignored. Setting it moves the cursor to its top-left cell.
  void SetWindow(int left, int top, int right, int bottom);
  int WindowLeft() const { return win_left_; }
  int WindowTop() const { return win_top_; }
  int WindowRight() const { return win_right_; }
  int WindowBottom() const { return win_bottom_; }

  // Cursor position relative to the window; a position outside it is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cur_x_; }
  int WhereY() const { return cur_y_; }
  // The cursor's absolute column and row.
  int CursorColumn() const { return win_left_ + cur_x_ - 1; }
  int CursorRow() const { return win_top_ + cur_y_ - 1; }

  // Cursor shape by scan lines; a start with bit 5 set (32) hides it.
  void SetCursorShape(uint8_t start, uint8_t end);
  uint8_t CursorStart() const { return cursor_start_; }
  uint8_t CursorEnd() const { return cursor_end_; }
  bool CursorHidden() const { return (cursor_start_ & 0x20) != 0; }

  // Current attribute. SetTextColor takes 0-15, plus 128 for blink;
  // SetTextBackground takes 0-7. Both keep the other part.
  void SetTextColor(uint8_t color);
  void SetTextBackground(uint8_t color);
  void SetTextAttr(uint8_t attr) { attr_ = attr; }
  uint8_t TextAttr() const { return attr_; }

  // Console output at the cursor in the current attribute. Put writes the
  // byte as a glyph (control codes too) and advances: at the window's right
  // edge output continues on the next row, below its bottom row the window
  // scrolls up one row. Write does the same for a text, except that CR goes
  // to the row start, LF to the next row in the same column (scrolling), BS
  // one cell left and BEL is dropped, as the DOS console does; a line end is
  // CR LF (WriteLine).
  void Put(uint8_t ch);
  void Write(std::string_view text);
  // Write(text), then a line end (CR LF).
  void WriteLine(std::string_view text = {});
  // Fills the window with blanks in the current attribute; cursor to 1,1.
  void ClearWindow();
  // Blanks from the cursor to the window's right edge; the cursor stays.
  void ClearToEndOfLine();
  // Scrolls the window's contents up one row; the new bottom row is blank.
  void ScrollWindowUp();

  // The BIOS video mode the screen reports (3 unless set otherwise; the
  // terminal backend reports 7 on a terminal without colours).
  uint8_t VideoMode() const { return video_mode_; }
  void SetVideoMode(uint8_t mode) { video_mode_ = mode; }

  // The output that shows this screen; not owned, may be null.
  void SetOutput(ScreenOutput* output) { output_ = output; }
  // Makes what was drawn visible (a no-op without an output).
  void Present() const;
  // Prints rows first_row..last_row on standard output (see ScreenOutput).
  void PrintLines(int first_row, int last_row) const;
  // The output's viewer; nobody for a screen without an output.
  ScreenViewer Viewer() const;

  // The characters of row, columns left..right, as raw CP437 bytes (tests).
  std::string RowText(int row, int left = 1, int right = kScreenColumns) const;

 private:
  void AdvanceLine();

  Cell cells_[kScreenRows][kScreenColumns];
  int win_left_ = 1, win_top_ = 1;
  int win_right_ = kScreenColumns, win_bottom_ = kScreenRows;
  int cur_x_ = 1, cur_y_ = 1;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint8_t attr_ = 0x07;
  uint8_t video_mode_ = kVideoModeColor;
  ScreenOutput* output_ = nullptr;
};

}  // namespace dos
