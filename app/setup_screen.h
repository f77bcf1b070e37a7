// The setup form: eight labelled lines for the values of PostConfig, in a
// framed window over columns 2 to 78 and rows 8 to 19. Up and Down move
// (wrapping around), Enter edits a text line or cycles a base type, Esc
// leaves; "Save Changes? " is asked only when something changed, and
// RVQUIL.DAT is written only on Yes. The form works on run.config itself, so
// a posting run that called it sees the edited values even when unsaved.
#pragma once

#include "app/run_context.h"
#include "app/run_stop.h"

namespace app {

// Ends the program at once, touching nothing: with exit status 1 on a
// user's terminal that cannot show the form ("setup needs a terminal of at
// least 80x25 with cursor addressing (this one: <cols>x<rows>,
// TERM=<term>)"), with 5 ("cannot write <path>") when this user may not
// write RVQUIL.DAT. Otherwise opens RVQUIL.DAT, or asks
// "Error opening RVQUIL.DAT.  Recreate? " and on Yes makes it anew holding
// a zero record; No restores the saved screen and ends the program (exit
// status 0). Then runs the form and closes its window. Input/output
// failures on RVQUIL.DAT stop the program.
RunStop RunSetup(RunContext& run);

}  // namespace app
