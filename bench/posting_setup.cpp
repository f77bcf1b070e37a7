/*
 * Lays out a scratch installation on disk and runs the posting program on it inside this process.
 * A caller makes the layout first, fills the user and sysop directories with bases, and writes the
 * configuration. The reports are written anew before each run, since a run that posts them deletes
 * them. The layout's paths are what ties these steps together.
 */
#include "bench/posting_setup.h"

#include <filesystem>
#include <fstream>

#include "app/post_config.h"
#include "app/ravenquill.h"
#include "bench/bench_compose.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace bench {

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReportText(const std::string& first_line, size_t text_bytes, uint32_t seed) {
  std::string text = first_line + "\r\n";
  for (const std::string& line : MakeBodyLines(text_bytes, seed)) text += line + "\r\n";
  return text;
}

}  // namespace

PostingLayout MakePostingLayout(const std::string& root) {
  std::error_code error;
  PostingLayout layout;
  // These paths go into the configuration file, so they must not depend on the current directory.
  layout.root = std::filesystem::absolute(root, error).string();
  layout.program_dir = layout.root + "/prog/";
  layout.report_dir = layout.root + "/door/";
  layout.user_dir = layout.root + "/users/";
  layout.sysop_dir = layout.root + "/sysop/";
  // The trailing slashes let file names be appended directly. A directory that already exists is
  // no error here.
  for (const std::string& dir :
       {layout.program_dir, layout.report_dir, layout.user_dir, layout.sysop_dir}) {
    std::filesystem::create_directories(dir, error);
  }
  return layout;
}

bool WritePostingConfig(const PostingLayout& layout, char letter) {
  const uint8_t type = app::BaseTypeCode(letter);
  app::PostConfig config;
  config.ReportPath = layout.report_dir;
  config.UserBasePath = layout.user_dir;
  config.UserBaseType = type;
  config.UserBaseFile = "BENCH";
  config.SysopBasePath = layout.sysop_dir;
  config.SysopBaseType = type;
  config.SysopBaseFile = "BENCH";
  config.SysopName = "Jane Sysop";
  app::PostConfigBytes bytes = app::EncodePostConfig(config);
  return WriteFile(layout.program_dir + "rvquil.dat",
                   std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteReports(const PostingLayout& layout, size_t text_bytes) {
  return WriteFile(layout.report_dir + "receipt.1",
                   ReportText("Caller......: Bench Caller", text_bytes, 1)) &&
         WriteFile(layout.report_dir + "lastchg.1",
                   ReportText("Charge......: 10.00", text_bytes, 2));
}

int RunPosting(const PostingLayout& layout, std::string* failure) {
  // The delay hook is set outside the layout and outlives the call, so it is replaced before the
  // run and cleared after it.
  dos::SetDelayForTests([](uint32_t) {});
  dos::Screen screen;
  dos::ScriptedKeyboard keys;
  // Node 1 matches the .1 extension that WriteReports gives both reports.
  int status = app::RunRavenquill({"-N1"}, layout.program_dir, screen, keys, failure);
  dos::SetDelayForTests({});
  return status;
}

}  // namespace bench
