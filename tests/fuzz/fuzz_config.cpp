// Fuzz target for the configuration record: RVQUIL.DAT of any length and
// contents. Read through the program's own reader (a file shorter than the
// record is a read failure), decoded, turned into AreaIds and encoded again;
// decoding what was encoded must give the same record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/area_id.h"
#include "app/config_file.h"
#include "app/post_config.h"
#include "tests/fuzz/fuzz_dir.h"

using app::PostConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzzing::ClearScratch();
  const std::string name = fuzzing::WriteScratchFile(
      "RVQUIL.DAT", std::string(reinterpret_cast<const char*>(data), size));
  dos::Handle handle = dos::kNoHandle;
  PostConfig config;
  if (app::OpenConfigFile(name, app::ConfigAccess::kRead, handle) == 0) {
    app::RunStop stop = app::ReadConfigAndClose(handle, name, config);
    (void)stop;
  }
  app::PostConfigBytes raw{};
  for (size_t i = 0; i < raw.size() && i < size; ++i) raw[i] = data[i];
  PostConfig decoded = app::DecodePostConfig(raw);
  PostConfig again = app::DecodePostConfig(app::EncodePostConfig(decoded));
  if (!(again == decoded)) {
    std::fprintf(stderr, "a decoded record does not survive encoding\n");
    std::abort();
  }
  for (uint8_t type : {decoded.UserBaseType, decoded.SysopBaseType}) {
    (void)app::BaseTypeLetter(type);
    (void)app::BaseTypeText(type);
    (void)app::NextBaseType(type);
  }
  (void)app::UserAreaId(decoded);
  (void)app::SysopAreaId(decoded);
  (void)app::BaseDirText(decoded.UserBasePath);
  return 0;
}
