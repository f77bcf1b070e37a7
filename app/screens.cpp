/*
 * Draws the screens around a run by setting a text window, filling it and leaving the cursor and
 * colours where the next writer expects them. Screens that will be undone first copy the whole
 * display into the caller's SavedScreen, which RestoreSavedScreen later puts back. The help and
 * missing-node screens save nothing: they write below the banner, and the cursor's final row then
 * decides how many rows are printed.
 */
#include "app/screens.h"

#include <string>

#include "compose/version.h"
#include "ui/frames.h"

namespace app {

namespace {

constexpr uint8_t kLightShade = 176;

void SaveWholeScreen(ui::TextUi& ui, SavedScreen& saved) {
  ui::SetCursorVisible(ui, false);
  // Read before DrawBackground runs, since its window change and writes move the cursor.
  saved.column = ui.screen.CursorColumn();
  saved.row = ui.screen.CursorRow();
  ui::SaveRegion(ui, saved.region, 1, 1, dos::kScreenColumns, dos::kScreenRows);
  saved.saved = true;
}

void DrawBackground(ui::TextUi& ui) {
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.SetWindow(1, 1, dos::kScreenColumns, dos::kScreenRows);
  ui.screen.ClearWindow();
  const std::string pattern(79, static_cast<char>(kLightShade));
  // 79 characters and 24 lines stay one short of the 80 x 25 screen, so no line wraps and the last
  // line end moves to row 25 without scrolling.
  for (int row = 1; row <= 24; ++row) ui.screen.WriteLine(pattern);
  DrawBanner(ui);
}

// Prints the banner screen's rows down to the last one written, so that the
// text stays on the user's screen after the program ends.
void PrintBannerScreen(ui::TextUi& ui) { ui.screen.PrintLines(1, ui.screen.CursorRow() - 1); }

}  // namespace

void DrawBanner(ui::TextUi& ui) {
  ui::DrawBox3D(ui, 1, 1, 78, 5, 1, ui::kCyan, ui::kBlack, ui::kLightCyan, "");
  ui.screen.GotoXY(3, 2);
  ui::SetColors(ui, ui::kWhite, ui::kCyan);
  ui.screen.Write(std::string("Ravenquill ") + compose::kVersionText +
                  "  -  Credit Card Report Message Poster");
}

void ShowStatusScreen(ui::TextUi& ui, SavedScreen& saved) {
  SaveWholeScreen(ui, saved);
  DrawBackground(ui);
  // The window's own buffer is never restored: the whole screen is, at the end.
  ui::SavedRegion window;
  ui::OpenWindow2(ui, window, 5, 7, 75, 22, ui::kCyan, ui::kBlack, 8, "Ravenquill", "Processing...",
                  true);
  // Must follow OpenWindow2, so that status lines start inside the new frame.
  SetStatusWindow(ui, 1);
}

void ShowSetupBackground(ui::TextUi& ui, SavedScreen& saved) {
  SaveWholeScreen(ui, saved);
  DrawBackground(ui);
}

void ShowBannerScreen(ui::TextUi& ui) {
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.SetWindow(1, 1, dos::kScreenColumns, dos::kScreenRows);
  ui.screen.ClearWindow();
  DrawBanner(ui);
  ui.screen.GotoXY(1, 7);
  // DrawBanner leaves white on cyan set, and ShowMissingNode writes its message before choosing
  // colours.
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
}

void RestoreSavedScreen(ui::TextUi& ui, const SavedScreen& saved) {
  // Without this, a run that saved nothing would put back an empty region.
  if (!saved.saved) return;
  ui::RestoreRegion(ui, saved.region);
  ui.screen.GotoXY(saved.column, saved.row);
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui::SetNormalCursor(ui);
  ui.screen.Present();
}

void SetStatusWindow(ui::TextUi& ui, int row) {
  ui.screen.SetWindow(kStatusLeft, kStatusTop, kStatusRight, kStatusBottom);
  ui::SetColors(ui, ui::kCyan, ui::kBlack);
  // Row 1 is screen row 9, and row 12 is the window's last, screen row 20.
  ui.screen.GotoXY(1, row);
}

void WriteSyntaxText(ui::TextUi& ui) {
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.WriteLine("Syntax:  RVQUIL [options]");
  ui.screen.WriteLine();
  ui.screen.WriteLine("Options:");
  ui.screen.WriteLine();
  ui.screen.WriteLine("         -N[#]   = Node # number to process");
  ui.screen.WriteLine("         -S      = Enter SETUP mode");
  ui.screen.WriteLine();
}

// The syntax text's seven lines take the cursor from row 7 to row 14, so rows 1 to 13 are printed.
void ShowHelp(ui::TextUi& ui) {
  ShowBannerScreen(ui);
  WriteSyntaxText(ui);
  PrintBannerScreen(ui);
}

void ShowMissingNode(ui::TextUi& ui) {
  ShowBannerScreen(ui);
  ui.screen.WriteLine();
  ui.screen.WriteLine("No node number specified.");
  ui.screen.WriteLine();
  ui.screen.WriteLine();
  WriteSyntaxText(ui);
  PrintBannerScreen(ui);
}

void ShowVersion(ui::TextUi& ui) {
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.SetWindow(1, 1, dos::kScreenColumns, dos::kScreenRows);
  ui.screen.ClearWindow();
  ui.screen.WriteLine(std::string("Ravenquill ") + compose::kVersionText);
  ui.screen.PrintLines(1, 1);
}

}  // namespace app
