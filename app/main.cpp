// rvquil: posts the credit-card door's reports as messages (see README.md).
#include <cstdio>
#include <string>
#include <vector>

#include "app/ravenquill.h"
#include "msgbase/all_formats.h"
#include "platform/console.h"
#include "platform/dos_file.h"

int main(int argc, char** argv) {
  msgbase::RegisterAllFormats();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string failure;
  int status = 0;
  {
    // The console gives the user's terminal back before anything is printed.
    dos::Console console;
    status = app::RunRavenquill(args, dos::ProgramDirectory(argc > 0 ? argv[0] : ""),
                                console.screen(), console.keyboard(), &failure);
  }
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  return status;
}
