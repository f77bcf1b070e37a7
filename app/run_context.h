// What a posting run or the setup mode works with: the screen and keyboard
// (through the ui context), the program directory's files, the node number,
// the configuration record, the log, the screen saved at the start and the
// one current message base. Owned by the entry point for one run.
#pragma once

#include <cstdint>
#include <string>

#include "app/post_config.h"
#include "app/run_log.h"
#include "app/screens.h"
#include "msgbase/opener.h"
#include "ui/text_ui.h"

namespace app {

struct RunContext {
  RunContext(dos::Screen& screen, dos::Keyboard& keyboard) : ui(screen, keyboard) {}

  ui::TextUi ui;
  std::string config_name;  // <program directory>RVQUIL.DAT
  std::string log_name;     // <program directory>RVQUIL.LOG
  std::string lock_name;    // <program directory>RVQUIL.LCK
  int16_t NodeNumber = 0;
  PostConfig config;
  RunLog log;
  SavedScreen saved_screen;
  msgbase::BaseHandle current_base;  // at most one open base, given back through CloseArea
};

// The node number as report names carry it: plain decimal, a minus sign
// kept ("RECEIPT.-3").
std::string NodeText(const RunContext& run);

}  // namespace app
