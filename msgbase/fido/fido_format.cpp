/*
 * Makes a *.MSG base object and passes its ownership to the caller.
 */
#include "msgbase/fido/fido_format.h"

#include "msgbase/fido/fido_message_base.h"

namespace msgbase {

MessageBase* MakeFidoBase() { return FidoMessageBase::Make().release(); }

}  // namespace msgbase
