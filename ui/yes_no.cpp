#include "ui/yes_no.h"

#include "ui/frames.h"
#include "ui/saved_region.h"

namespace ui {

bool AskYesNo(TextUi& ui, const std::string& prompt) {
  const int n = static_cast<int>(prompt.size());
  SavedRegion region;
  OpenWindow(ui, region, 37 - n / 2, 12, n / 2 + 44, 14, kCyan, kBlack, 8, "", true);
  dos::Screen& screen = ui.screen;
  screen.GotoXY(2, 1);
  SetColors(ui, kLightRed, kBlack);
  screen.Write(prompt);
  SetColors(ui, kLightCyan, kBlack);
  const int answer_x = screen.WhereX(), answer_y = screen.WhereY();
  screen.Write("Yes");
  bool yes = true;
  for (;;) {
    const dos::KeyCode key = ui.keyboard.ReadKeyCode();
    if (key.extended) continue;  // a scan code is no letter
    uint8_t c = key.code;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (c == dos::kKeyEnter || c == 'Y') break;
    if (c == dos::kKeyEsc || c == 'N') {
      yes = false;
      screen.GotoXY(answer_x, answer_y);
      screen.Write("No ");
      break;
    }
  }
  RestoreRegion(ui, region);
  return yes;
}

}  // namespace ui
