// The screens that frame the program's output: the status screen of a
// posting run, the setup background, the plain banner screen of the help and
// missing-node texts, and putting back the screen the user had.
#pragma once

#include "ui/saved_region.h"
#include "ui/text_ui.h"

namespace app {

// The whole screen and the cursor as found at the start of a run.
struct SavedScreen {
  ui::SavedRegion region;
  int column = 1;
  int row = 1;
  bool saved = false;
};

// The text window of a posting run's status lines, inside the processing
// window (absolute columns and rows).
constexpr int kStatusLeft = 7, kStatusTop = 9, kStatusRight = 73, kStatusBottom = 20;

// The 3-D banner box over columns 1 to 78 and rows 1 to 5 and its title line.
void DrawBanner(ui::TextUi& ui);
// Hides the cursor, saves the screen into saved, draws the shaded background
// and the banner box, opens the processing window and makes the status text
// window current, cyan on black.
void ShowStatusScreen(ui::TextUi& ui, SavedScreen& saved);
// The same without the processing window; the text window is left as it is.
void ShowSetupBackground(ui::TextUi& ui, SavedScreen& saved);
// Clears the whole screen, draws the banner box and puts the cursor at
// column 1 of row 7 in light grey on black. Saves nothing.
void ShowBannerScreen(ui::TextUi& ui);
// Puts back the saved screen and cursor, light grey on black, the cursor
// visible with its normal shape. Does nothing when nothing was saved.
void RestoreSavedScreen(ui::TextUi& ui, const SavedScreen& saved);
// The status text window again, cyan on black, with the cursor at column 1
// of row (relative to the window).
void SetStatusWindow(ui::TextUi& ui, int row);

// The syntax text, line by line in light grey on black, at the cursor.
void WriteSyntaxText(ui::TextUi& ui);
// The help screen: banner and syntax text, printed on standard output too.
void ShowHelp(ui::TextUi& ui);
// The missing-node screen: banner, "No node number specified." and the
// syntax text, printed on standard output too.
void ShowMissingNode(ui::TextUi& ui);
// "Ravenquill <version>" alone on a cleared screen, printed on standard
// output too.
void ShowVersion(ui::TextUi& ui);

}  // namespace app
