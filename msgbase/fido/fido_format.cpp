#include "msgbase/fido/fido_format.h"

#include "msgbase/fido/fido_message_base.h"

MessageBase* MakeFidoBase() { return FidoMessageBase::Make().release(); }
