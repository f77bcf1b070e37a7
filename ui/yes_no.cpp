/*
 * Asks one question in a framed window and blocks until a key decides it. The SavedRegion lives
 * only for the call, so the screen is put back before the answer returns.
 */
#include "ui/yes_no.h"

#include "platform/dos_text.h"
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
  // Read between the two writes, so that a later "No " starts exactly where "Yes" did.
  const int answer_x = screen.WhereX(), answer_y = screen.WhereY();
  screen.Write("Yes");
  bool yes = true;
  for (;;) {
    const dos::KeyCode key = ui.keyboard.ReadKeyCode();
    if (key.extended) continue;  // a scan code is no letter
    const uint8_t c = static_cast<uint8_t>(dos::UpperAsciiChar(static_cast<char>(key.code)));
    if (c == dos::kKeyEnter || c == 'Y') break;
    if (c == dos::kKeyEsc || c == 'N') {
      yes = false;
      screen.GotoXY(answer_x, answer_y);
      // The trailing blank covers the last letter of "Yes".
      screen.Write("No ");
      break;
    }
  }
  RestoreRegion(ui, region);
  return yes;
}

}  // namespace ui
