/*
 * Walks a text from left to right: at each position IsColorCode either finds a five-character
 * code, which is stepped over whole, or one character counts as visible. Measuring, cutting and
 * writing share this step, so they agree on width. ColorCodeAttr does no checks of its own and
 * relies on a prior IsColorCode.
 */
#include "ui/color_text.h"

namespace ui {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsColorCode(std::string_view text, std::size_t pos) {
  // The length test comes first, so no index runs past the end.
  return pos + 4 < text.size() && text[pos] == '%' && IsDigit(text[pos + 1]) &&
         IsDigit(text[pos + 2]) && IsDigit(text[pos + 3]) && text[pos + 4] == '%';
}

uint8_t ColorCodeAttr(std::string_view text, std::size_t pos) {
  const int ff = (text[pos + 1] - '0') * 10 + (text[pos + 2] - '0');
  const int b = text[pos + 3] - '0';
  uint8_t fg;
  if (ff <= 15) {
    fg = static_cast<uint8_t>(ff);
  } else if (ff <= 31) {
    // Colour 20 becomes 4 plus the blink bit, 0x84; with background 1 the attribute is 0x94.
    fg = static_cast<uint8_t>((ff - 16) | 0x80);
  } else {
    fg = kLightGray;
  }
  const uint8_t bg = static_cast<uint8_t>(b <= 7 ? b : 0);
  return static_cast<uint8_t>(fg | (bg << 4));
}

int VisibleLength(std::string_view text) {
  int length = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (IsColorCode(text, i)) {
      i += 5;
    } else {
      ++length;
      ++i;
    }
  }
  return length;
}

std::string FitVisible(std::string_view text, int width) {
  if (width < 0) width = 0;
  std::string out(text);
  int visible = VisibleLength(out);
  if (visible < width) {
    out.append(static_cast<std::size_t>(width - visible), ' ');
    return out;
  }
  if (visible == width) return out;
  // A code needs five characters, so here every character is visible.
  if (out.size() <= 4) return out.substr(0, static_cast<std::size_t>(width));
  std::string cut;
  int copied = 0;
  // Stops at the last visible character that fits, so a code right behind it is dropped.
  for (std::size_t i = 0; i < out.size() && copied < width;) {
    if (IsColorCode(out, i)) {
      cut.append(out, i, 5);
      i += 5;
    } else {
      cut.push_back(out[i]);
      ++copied;
      ++i;
    }
  }
  return cut;
}

void WriteColored(TextUi& ui, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (IsColorCode(text, i)) {
      ui.screen.SetTextAttr(ColorCodeAttr(text, i));
      i += 5;
    } else {
      ui.screen.Put(static_cast<uint8_t>(text[i]));
      ++i;
    }
  }
}

}  // namespace ui
