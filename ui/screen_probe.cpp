// A small program on the real terminal backend, for the pseudo-terminal test:
// draws a banner, a framed window and a field, edits the field, asks a
// question and reports the answers on standard output after the terminal is
// given back. "--print" draws the banner and prints it as plain lines.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "ui/color_text.h"
#include "ui/field_editor.h"
#include "ui/frames.h"
#include "ui/text_ui.h"
#include "ui/yes_no.h"

namespace ui {

namespace {

void DrawBanner(ui::TextUi& ui) {
  ui::DrawBox3D(ui, 1, 1, 78, 5, 1, ui::kCyan, ui::kBlack, ui::kLightCyan, "");
  ui.screen.GotoXY(3, 2);
  ui::SetColors(ui, ui::kWhite, ui::kCyan);
  ui.screen.Write("Screen probe");
}

int PrintMode(ui::TextUi& ui) {
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.ClearWindow();
  DrawBanner(ui);
  ui.screen.GotoXY(1, 7);
  ui::SetColors(ui, ui::kLightGray, ui::kBlack);
  ui.screen.WriteLine("Printed after the banner.");
  ui.screen.PrintLines(1, ui.screen.CursorRow() - 1);
  return 0;
}

}  // namespace

}  // namespace ui

int main(int argc, char** argv) {
  std::string result;
  {
    dos::Console console;
    ui::TextUi ui(console.screen(), console.keyboard());
    ui::ScreenInit(ui);
    if (argc > 1 && std::string(argv[1]) == "--print") return ui::PrintMode(ui);

    ui::SetColors(ui, ui::kLightGray, ui::kBlack);
    ui.screen.ClearWindow();
    for (int row = 1; row <= 24; ++row) ui.screen.WriteLine(std::string(79, '\xB0'));
    ui::DrawBanner(ui);
    ui::SavedRegion window;
    ui::OpenWindow2(ui, window, 5, 7, 75, 16, ui::kCyan, ui::kBlack, 8, "Probe", "Keys", true);
    ui::WriteColored(ui, "%140%Colour %120%codes");
    ui.screen.GotoXY(2, 3);
    ui::SetColors(ui, ui::kLightGray, ui::kBlack);
    ui.screen.Write("Path:");
    ui.screen.GotoXY(8, 3);
    ui.editor.upper_case = true;
    ui.editor.path_mode = true;
    ui.editor.display_width = 20;
    std::string text = "C:\\MAIL";
    const bool escaped = ui::EditField(ui, text, 40);
    const bool yes = ui::AskYesNo(ui, "Keep it? ");
    ui::RestoreRegion(ui, window);
    result = "RESULT " + text + " esc=" + (escaped ? "1" : "0") + " yes=" + (yes ? "1" : "0") +
             (console.is_terminal() ? " terminal" : " headless");
  }
  std::printf("%s\n", result.c_str());
  return 0;
}
