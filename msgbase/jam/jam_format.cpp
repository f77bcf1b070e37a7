#include "msgbase/jam/jam_format.h"

#include <new>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/opener.h"

namespace {

// Answers null both when the object cannot be allocated and when it lacks its buffers, so callers
// never get a half-built base.
MessageBase* MakeJamBase() {
  JamMessageBase* base = new (std::nothrow) JamMessageBase;
  if (base != nullptr && !base->HasBuffers()) {
    delete base;
    return nullptr;
  }
  return base;
}

}  // namespace

void RegisterJamFormat() { SetBaseMaker('J', MakeJamBase); }
