// Fuzz target for one message-base format (RVQ_FUZZ_LETTER: F, J or S): the
// input is a packed base (tests/reliability/packed_base.h) unpacked into a
// scratch directory; the base is opened, walked and read in every way a
// reader can, and one message is saved into it and read back. A crash, a
// sanitizer report, a walk that does not end or a save that answered 0 and
// cannot be found again is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_dir.h"
#include "tests/reliability/base_walk.h"
#include "tests/reliability/packed_base.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  msgbase::RegisterAllFormats();
  dos::SetDelayForTests([](uint32_t) {});  // lock retries need not wait
  (void)fuzzing::ScratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const char letter = RVQ_FUZZ_LETTER;
  fuzzing::ClearScratch();
  std::string base_path;
  const std::string blob(reinterpret_cast<const char*>(data), size);
  if (!reliability::UnpackBase(letter, blob, fuzzing::ScratchDir(), base_path)) return 0;
  msgbase::BaseHandle base;
  if (!msgbase::MakeBase(base, std::string(1, letter) + base_path)) return 0;
  reliability::WalkResult walk = reliability::WalkBase(*base, size);
  msgbase::ReleaseBase(base);
  if (!walk.stuck.empty()) {
    std::fprintf(stderr, "stuck: %s\n", walk.stuck.c_str());
    std::abort();
  }
  if (!walk.saved_readable) {
    std::fprintf(stderr, "a save answered 0 and its message cannot be read back\n");
    std::abort();
  }
  return 0;
}
