// The one set of field-editor settings shared by all fields: a caller sets
// what it needs before EditField and puts the values back afterwards.
#pragma once

#include <cstdint>

namespace ui {

struct EditorSettings {
  bool upper_case = false;                 // typed a..z are stored as A..Z
  bool digits_only = false;                // only 0..9, and '-' at the first position
  int display_width = 0;                   // W: 0 shows the whole maximum length
  bool insert_mode = true;                 // typed characters insert (else overwrite)
  bool path_mode = false;                  // Enter appends '\' to a non-empty text
  bool color_display = false;              // the final display interprets colour codes
  bool esc_empties = false;                // Esc leaves the field empty
  uint8_t edit_fg = 15, edit_bg = 1;       // while editing
  uint8_t display_fg = 3, display_bg = 0;  // the final display
  bool escaped = false;                    // set by EditField: Esc ended the last edit
};

}  // namespace ui
