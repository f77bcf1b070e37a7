// Making a Squish base object, the one way the opener and the tests make one.
#include "msgbase/squish/squish_format.h"

#include <new>

#include "msgbase/squish/squish_message_base.h"

namespace msgbase {

// The object carries its text buffer and free-frame cache inside it: one
// allocation.
std::unique_ptr<SquishMessageBase> SquishMessageBase::Make() {
  return std::unique_ptr<SquishMessageBase>(new (std::nothrow) SquishMessageBase);
}

MessageBase* MakeSquishBase() { return SquishMessageBase::Make().release(); }

}  // namespace msgbase
