#include "msgbase/squish/squish_format.h"

#include <new>

#include "msgbase/opener.h"
#include "msgbase/squish/squish_message_base.h"

namespace {

// The object carries its text buffer and free-frame cache inside it: one
// allocation, and nullptr when it cannot be had.
MessageBase* MakeSquishBase() { return new (std::nothrow) SquishMessageBase; }

}  // namespace

void RegisterSquishFormat() { SetBaseMaker('S', MakeSquishBase); }
