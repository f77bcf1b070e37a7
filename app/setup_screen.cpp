#include "app/setup_screen.h"

#include <string>

#include "app/config_file.h"
#include "support/text.h"
#include "ui/color_text.h"
#include "ui/field_editor.h"
#include "ui/frames.h"
#include "ui/yes_no.h"

namespace app {

namespace {

constexpr int kLineCount = 8;
constexpr int kLabelColumn = 2;
constexpr int kMarkColumn = 31;
constexpr int kValueColumn = 33;
constexpr int kUnusableTerminalStatus = 1;

enum class LineKind { kPath, kFile, kType, kName };

struct FormLine {
  const char* label;
  LineKind kind;
  std::string PostConfig::*text;  // text lines
  uint8_t PostConfig::*type;      // type lines
};

const FormLine kLines[kLineCount] = {
    {"Path to Receipts/Charges     :", LineKind::kPath, &PostConfig::ReportPath, nullptr},
    {"User Msg : Message Base Path :", LineKind::kPath, &PostConfig::UserBasePath, nullptr},
    {"User Msg : Message Base File :", LineKind::kFile, &PostConfig::UserBaseFile, nullptr},
    {"User Msg : Message Base Type :", LineKind::kType, nullptr, &PostConfig::UserBaseType},
    {"SysOp Msg: Message Base Path :", LineKind::kPath, &PostConfig::SysopBasePath, nullptr},
    {"SysOp Msg: Message Base File :", LineKind::kFile, &PostConfig::SysopBaseFile, nullptr},
    {"SysOp Msg: Message Base Type :", LineKind::kType, nullptr, &PostConfig::SysopBaseType},
    {"SysOp's Name                 :", LineKind::kName, &PostConfig::SysopName, nullptr},
};

// How many characters RVQUIL.DAT holds of a line's text.
size_t StoredLength(LineKind kind) {
  switch (kind) {
    case LineKind::kPath:
      return kMaxPathLength;
    case LineKind::kFile:
      return kMaxBaseFileLength;
    default:
      return kMaxSysopNameLength;
  }
}

// A path field takes all the editor can hold, so a path typed or pasted
// longer than the record's 79 characters is there whole to be refused and
// mended, never cut behind the sysop's back.
int EditLength(LineKind kind) {
  return kind == LineKind::kPath ? 255 : static_cast<int>(StoredLength(kind));
}

int ShownWidth(LineKind kind) { return kind == LineKind::kFile ? 8 : 40; }

// Row of a line inside the window's interior: line 1 is on row 2.
int RowOf(int line) { return line + 1; }

// The interior's last row, below the eight lines: why a text was refused.
constexpr int kNoticeRow = 10;
constexpr int kNoticeWidth = 73;

void WriteNotice(ui::TextUi& ui, const std::string& text) {
  ui.screen.GotoXY(kLabelColumn, kNoticeRow);
  ui::SetColors(ui, ui::kLightRed, ui::kBlack);
  std::string line = text;
  line.resize(kNoticeWidth, ' ');
  ui.screen.Write(line);
}

std::string TooLongNotice(LineKind kind, size_t length) {
  const std::string holds = "the field holds " + std::to_string(StoredLength(kind));
  if (kind == LineKind::kPath) {
    return "Too long: " + std::to_string(length) + " characters with the '\\' setup adds; " + holds;
  }
  return "Too long: " + std::to_string(length) + " characters; " + holds;
}

void WriteLabel(ui::TextUi& ui, int line, uint8_t fg, uint8_t bg) {
  ui.screen.GotoXY(kLabelColumn, RowOf(line));
  ui::SetColors(ui, fg, bg);
  ui.screen.Write(kLines[line - 1].label);
}

void WriteValue(ui::TextUi& ui, const PostConfig& config, int line) {
  const FormLine& form = kLines[line - 1];
  ui.screen.GotoXY(kValueColumn, RowOf(line));
  ui::SetColors(ui, ui::kCyan, ui::kBlack);
  // Put, not Write: a control byte from a damaged file shows as its glyph
  // instead of moving the cursor about the form.
  std::string shown = form.kind == LineKind::kType
                          ? BaseTypeText(config.*form.type)
                          : ui::FitVisible(config.*form.text, ShownWidth(form.kind));
  for (char ch : shown) ui.screen.Put(static_cast<uint8_t>(ch));
}

// What setup keeps of a text edited and left with Enter. Ctrl-End blanks
// the rest of a field, and blanks at the end of a name or a path would be
// stored and used as they stand (mail to "Jane Sysop   " finds no sysop):
// they go. In a path field, the separator setup adds may stand behind such
// blanks; it goes with them and comes back only where the path does not end in a
// separator already ("/TMP/NU/    \" keeps "/TMP/NU/").
std::string KeptText(const std::string& edited, LineKind kind) {
  std::string kept = support::TrimRightChar(edited, ' ');
  if (kind == LineKind::kPath && kept.size() >= 2 && kept.back() == '\\' &&
      kept[kept.size() - 2] == ' ') {
    kept = support::TrimRightChar(kept.substr(0, kept.size() - 1), ' ');
    support::AddBackslash(kept);
  }
  return kept;
}

// The field editor on text at the line's value column, with the line's
// settings; true when Esc ended it. Path mode stays off: setup adds the
// separator itself, so that a refused path goes back into the field as it
// was typed.
bool EditText(ui::TextUi& ui, LineKind kind, int line, std::string& text) {
  ui.screen.GotoXY(kValueColumn, RowOf(line));
  ui::SetColors(ui, ui::kCyan, ui::kBlack);
  ui::EditorSettings& s = ui.editor;
  s.upper_case = kind != LineKind::kName;
  s.display_width = kind == LineKind::kFile || kind == LineKind::kName ? 0 : 40;
  s.path_mode = false;
  s.digits_only = false;
  s.color_display = true;
  s.edit_fg = ui::kWhite;
  s.edit_bg = ui::kBlue;
  s.display_fg = ui::kCyan;
  s.display_bg = ui::kBlack;
  const bool escaped = ui::EditField(ui, text, EditLength(kind));
  s.display_width = 0;
  s.color_display = false;
  return escaped;
}

// Enter on a text line: the field editor on a copy of the value. A text
// that RVQUIL.DAT cannot hold whole (a path with its separator, a name with
// colour codes) is refused with a line under the form and the field opens
// again on it. True when the value changed; the value in memory is then
// what RVQUIL.DAT will hold.
bool EditLine(ui::TextUi& ui, PostConfig& config, int line) {
  const FormLine& form = kLines[line - 1];
  WriteLabel(ui, line, ui::kLightGray, ui::kBlack);
  ui.screen.GotoXY(kMarkColumn, RowOf(line));
  ui::SetColors(ui, ui::kLightBlue, ui::kBlack);
  ui.screen.Write(">");

  std::string typed = config.*form.text;
  std::string kept;
  bool refused = false;
  for (;;) {
    const bool escaped = EditText(ui, form.kind, line, typed);
    if (refused) WriteNotice(ui, "");
    if (escaped) return false;  // the field is given back unchanged
    std::string edited = typed;
    if (form.kind == LineKind::kPath) support::AddBackslash(edited);
    kept = KeptText(edited, form.kind);
    if (kept.size() <= StoredLength(form.kind)) break;
    WriteNotice(ui, TooLongNotice(form.kind, kept.size()));
    refused = true;
  }
  // The field shows what is kept, as the editor shows a text it ends with.
  ui.screen.GotoXY(kValueColumn, RowOf(line));
  ui::SetColors(ui, ui::kCyan, ui::kBlack);
  ui::WriteColored(ui, ui::FitVisible(kept, ShownWidth(form.kind)));
  if (kept == config.*form.text) return false;
  config.*form.text = kept;
  return true;
}

// The form takes all of an 80 x 25 screen and places every cell. A terminal
// that cannot show that (no cursor addressing, fewer columns or rows) would
// cut the form off or turn it into garbage, with keys that act only after
// Enter: setup says so in one line instead. Keys from a pipe (headless, no
// user at a terminal) are fine: nothing is drawn for them.
RunStop CheckTerminal(const RunContext& run) {
  const dos::ScreenViewer viewer = run.ui.screen.Viewer();
  if (!viewer.terminal) return RunStop::GoOn();
  if (viewer.drawn && viewer.columns >= dos::kScreenColumns && viewer.rows >= dos::kScreenRows) {
    return RunStop::GoOn();
  }
  return RunStop::Failure(kUnusableTerminalStatus,
                          "setup needs a terminal of at least 80x25 with cursor addressing "
                          "(this one: " +
                              std::to_string(viewer.columns) + "x" + std::to_string(viewer.rows) +
                              ", TERM=" + viewer.type + ")");
}

// Setup ends by writing RVQUIL.DAT: without the right to, it says so
// before it shows the form or asks to recreate the file.
RunStop CheckConfigWritable(const RunContext& run) {
  if (dos::CheckWriteAccess(run.config_name) == 0) return RunStop::GoOn();
  return RunStop::Failure(dos::kAccessDenied,
                          "cannot write " + dos::HostPathForCreate(run.config_name));
}

// Step 1: read RVQUIL.DAT, or make it anew after asking.
RunStop OpenOrRecreate(RunContext& run) {
  dos::Handle handle = dos::kNoHandle;
  if (OpenConfigFile(run.config_name, ConfigAccess::kReadWrite, handle) == 0) {
    return ReadConfigAndClose(handle, run.config_name, run.config);
  }
  if (!ui::AskYesNo(run.ui, "Error opening RVQUIL.DAT.  Recreate? ")) {
    RestoreSavedScreen(run.ui, run.saved_screen);
    return RunStop::End();
  }
  if (RunStop stop = WriteConfigFile(run.config_name, PostConfig{}); stop.now) return stop;
  if (uint16_t code = OpenConfigFile(run.config_name, ConfigAccess::kReadWrite, handle);
      code != 0) {
    return RunStop::IoFailure("opening", dos::HostPath(run.config_name), code);
  }
  return ReadConfigAndClose(handle, run.config_name, run.config);
}

}  // namespace

RunStop RunSetup(RunContext& run) {
  if (RunStop stop = CheckTerminal(run); stop.now) return stop;
  if (RunStop stop = CheckConfigWritable(run); stop.now) return stop;
  if (RunStop stop = OpenOrRecreate(run); stop.now) return stop;
  ui::TextUi& ui = run.ui;
  ui::SavedRegion window;
  ui::OpenWindow(ui, window, 2, 8, 78, 19, ui::kCyan, ui::kBlack, 8, "Ravenquill Setup", true);
  for (int line = 1; line <= kLineCount; ++line) WriteLabel(ui, line, ui::kLightGray, ui::kBlack);
  for (int line = 1; line <= kLineCount; ++line) WriteValue(ui, run.config, line);

  int line = 1;
  bool changed = false;
  bool done = false;
  while (!done) {
    WriteLabel(ui, line, ui::kWhite, ui::kBlue);
    dos::KeyCode key = ui.keyboard.ReadKeyCode();
    if (key.extended) {
      if (key.code == dos::kScanUp || key.code == dos::kScanDown) {
        WriteLabel(ui, line, ui::kLightGray, ui::kBlack);
        if (key.code == dos::kScanUp) {
          line = line == 1 ? kLineCount : line - 1;
        } else {
          line = line == kLineCount ? 1 : line + 1;
        }
      }
    } else if (key.code == dos::kKeyEnter) {
      const FormLine& form = kLines[line - 1];
      if (form.kind == LineKind::kType) {
        run.config.*form.type = NextBaseType(run.config.*form.type);
        WriteValue(ui, run.config, line);
        changed = true;
      } else if (EditLine(ui, run.config, line)) {
        changed = true;
      }
    } else if (key.code == dos::kKeyEsc) {
      done = true;
    }
  }

  RunStop stop = RunStop::GoOn();
  if (changed && ui::AskYesNo(ui, "Save Changes? ")) {
    stop = WriteConfigFile(run.config_name, run.config);
  }
  ui::RestoreRegion(ui, window);
  return stop;
}

}  // namespace app
