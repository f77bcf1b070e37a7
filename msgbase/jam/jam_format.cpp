// Making a JAM base object, the one way the opener and the tests make one.
#include "msgbase/jam/jam_format.h"

#include <new>

#include "msgbase/jam/jam_message_base.h"

namespace msgbase {

std::unique_ptr<JamMessageBase> JamMessageBase::Make() {
  std::unique_ptr<JamMessageBase> base(new (std::nothrow) JamMessageBase);
  if (base != nullptr && !base->HasBuffers()) base.reset();
  return base;
}

MessageBase* MakeJamBase() { return JamMessageBase::Make().release(); }

}  // namespace msgbase
