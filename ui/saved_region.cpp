/*
 * Copies a screen rectangle into a self-describing byte buffer and back. Saving clips the
 * rectangle, stores its cells row by row and puts the clipped edges behind them; restoring reads
 * the edges and walks the cells in the same order, so the two loops must stay in step. Restoring
 * resets the text window and colours before it checks the edges, so even an empty buffer has that
 * effect.
 */
#include "ui/saved_region.h"

#include <algorithm>

namespace ui {

namespace {

struct Rect {
  int left, top, right, bottom;
  bool empty() const { return left > right || top > bottom; }
};

Rect ClipToScreen(int left, int top, int right, int bottom) {
  return Rect{std::max(left, 1), std::max(top, 1), std::min(right, dos::kScreenColumns),
              std::min(bottom, dos::kScreenRows)};
}

}  // namespace

void SaveRegion(TextUi& ui, SavedRegion& buffer, int left, int top, int right, int bottom) {
  Rect r = ClipToScreen(left, top, right, bottom);
  // The edges are stored as single bytes, so an empty rectangle gets small fixed values. A left
  // column of 300 would otherwise be stored as 300 - 256 = 44 and pass for a column on the screen.
  if (r.empty()) r = Rect{1, 1, 0, 0};
  // The clipped rectangle holds at most 80 x 25 = 2000 cells: it always fits.
  std::size_t at = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      const dos::Cell cell = ui.screen.GetCell(col, row);
      buffer.bytes[at++] = cell.ch;
      buffer.bytes[at++] = cell.attr;
    }
  }
  buffer.bytes[SavedRegion::kRectOffset + 0] = static_cast<uint8_t>(r.left);
  buffer.bytes[SavedRegion::kRectOffset + 1] = static_cast<uint8_t>(r.top);
  buffer.bytes[SavedRegion::kRectOffset + 2] = static_cast<uint8_t>(r.right);
  buffer.bytes[SavedRegion::kRectOffset + 3] = static_cast<uint8_t>(r.bottom);
}

void RestoreRegion(TextUi& ui, const SavedRegion& buffer) {
  ui.screen.SetWindow(1, 1, dos::kScreenColumns, dos::kScreenRows);
  SetColors(ui, kYellow, kBlack);
  const Rect r{
      buffer.bytes[SavedRegion::kRectOffset + 0], buffer.bytes[SavedRegion::kRectOffset + 1],
      buffer.bytes[SavedRegion::kRectOffset + 2], buffer.bytes[SavedRegion::kRectOffset + 3]};
  // Only a rectangle that lies on the screen can have come from SaveRegion.
  if (r.empty() || r.left < 1 || r.top < 1 || r.right > dos::kScreenColumns ||
      r.bottom > dos::kScreenRows) {
    return;
  }
  std::size_t at = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      ui.screen.SetCell(col, row, dos::Cell{buffer.bytes[at], buffer.bytes[at + 1]});
      at += 2;
    }
  }
}

}  // namespace ui
