/*
 * Keeps the cell grid, the window and the cursor, and applies console output to them. Write
 * handles control bytes and passes the rest to Put, which draws a cell and wraps through
 * AdvanceLine, which scrolls on the window's last row. The cursor is relative to the window but
 * cells are stored by absolute position, less 1. Scrolling and clearing index the grid unchecked,
 * relying on SetWindow to keep the window inside the screen.
 */
#include "platform/screen.h"

#include <algorithm>

namespace dos {

namespace {
bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}
}  // namespace

Screen::Screen() {}

Cell Screen::GetCell(int column, int row) const {
  if (!OnScreen(column, row)) return Cell{};
  return cells_[row - 1][column - 1];
}

void Screen::SetCell(int column, int row, Cell cell) {
  if (OnScreen(column, row)) cells_[row - 1][column - 1] = cell;
}

void Screen::SetCellAttr(int column, int row, uint8_t attr) {
  if (OnScreen(column, row)) cells_[row - 1][column - 1].attr = attr;
}

void Screen::SetWindow(int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kScreenColumns);
  bottom = std::min(bottom, kScreenRows);
  // Checked before anything is stored, so a refused rectangle leaves the old window and cursor as
  // they were. Columns 70 to 90 become 70 to 80, but 81 to 90 is empty after clipping.
  if (left > right || top > bottom) return;
  win_left_ = left;
  win_top_ = top;
  win_right_ = right;
  win_bottom_ = bottom;
  cur_x_ = 1;
  cur_y_ = 1;
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > win_right_ - win_left_ + 1 || y > win_bottom_ - win_top_ + 1) return;
  cur_x_ = x;
  cur_y_ = y;
}

void Screen::SetCursorShape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void Screen::SetTextColor(uint8_t color) {
  // Keeps the background bits and takes blink from color: 14 on attribute 0x17 gives 0x1E.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x8F));
}

void Screen::SetTextBackground(uint8_t color) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 7) << 4));
}

void Screen::ScrollWindowUp() {
  for (int row = win_top_; row < win_bottom_; ++row) {
    for (int col = win_left_; col <= win_right_; ++col) {
      // With rows counted from 1, cells_[row] is the row below. Going from the top down reads each
      // row before it is overwritten.
      cells_[row - 1][col - 1] = cells_[row][col - 1];
    }
  }
  for (int col = win_left_; col <= win_right_; ++col) {
    cells_[win_bottom_ - 1][col - 1] = Cell{' ', attr_};
  }
}

void Screen::AdvanceLine() {
  cur_x_ = 1;
  if (cur_y_ < win_bottom_ - win_top_ + 1) {
    ++cur_y_;
  } else {
    ScrollWindowUp();
  }
}

void Screen::Put(uint8_t ch) {
  SetCell(CursorColumn(), CursorRow(), Cell{ch, attr_});
  // The wrap comes right after the last column is written, so filling the bottom-right cell
  // scrolls at once, and a full-width line followed by CR LF leaves an empty row.
  if (cur_x_ < win_right_ - win_left_ + 1) {
    ++cur_x_;
  } else {
    AdvanceLine();
  }
}

void Screen::Write(std::string_view text) {
  for (char c : text) {
    const uint8_t ch = static_cast<uint8_t>(c);
    switch (ch) {
      case '\r':
        cur_x_ = 1;
        break;
      case '\n': {
        // A line feed keeps the column, as on the DOS console; CR LF (the
        // line end) therefore lands at the start of the next row.
        const int x = cur_x_;
        AdvanceLine();
        cur_x_ = x;
        break;
      }
      case '\b':
        // Only moves the cursor: the character stays, and column 1 is the limit.
        if (cur_x_ > 1) --cur_x_;
        break;
      case '\a':
        break;
      default:
        Put(ch);
    }
  }
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Screen::ClearWindow() {
  for (int row = win_top_; row <= win_bottom_; ++row) {
    for (int col = win_left_; col <= win_right_; ++col) cells_[row - 1][col - 1] = Cell{' ', attr_};
  }
  cur_x_ = 1;
  cur_y_ = 1;
}

void Screen::ClearToEndOfLine() {
  for (int col = CursorColumn(); col <= win_right_; ++col) {
    SetCell(col, CursorRow(), Cell{' ', attr_});
  }
}

void Screen::Present() const {
  if (output_ != nullptr) output_->Present(*this);
}

ScreenViewer Screen::Viewer() const {
  return output_ != nullptr ? output_->Viewer() : ScreenViewer{};
}

void Screen::PrintLines(int first_row, int last_row) const {
  if (output_ != nullptr) output_->PrintLines(*this, first_row, last_row);
}

std::string Screen::RowText(int row, int left, int right) const {
  std::string out;
  for (int col = left; col <= right; ++col) out.push_back(static_cast<char>(GetCell(col, row).ch));
  return out;
}

}  // namespace dos
