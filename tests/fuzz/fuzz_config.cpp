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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzzing::ClearScratch();
  const std::string name = fuzzing::WriteScratchFile(
      "RVQUIL.DAT", std::string(reinterpret_cast<const char*>(data), size));
  dos::Handle handle = dos::kNoHandle;
  PostConfig config;
  if (OpenConfigFile(name, ConfigAccess::kRead, handle) == 0) {
    RunStop stop = ReadConfigAndClose(handle, name, config);
    (void)stop;
  }
  PostConfigBytes raw{};
  for (size_t i = 0; i < raw.size() && i < size; ++i) raw[i] = data[i];
  PostConfig decoded = DecodePostConfig(raw);
  PostConfig again = DecodePostConfig(EncodePostConfig(decoded));
  if (!(again == decoded)) {
    std::fprintf(stderr, "a decoded record does not survive encoding\n");
    std::abort();
  }
  for (uint8_t type : {decoded.UserBaseType, decoded.SysopBaseType}) {
    (void)BaseTypeLetter(type);
    (void)BaseTypeText(type);
    (void)NextBaseType(type);
  }
  (void)UserAreaId(decoded);
  (void)SysopAreaId(decoded);
  (void)BaseDirText(decoded.UserBasePath);
  return 0;
}
