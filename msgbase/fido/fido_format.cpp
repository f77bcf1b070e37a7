/*
 * Lets the opener make *.MSG bases.
 */
#include "msgbase/fido/fido_format.h"

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/opener.h"

namespace {

// The caller owns the result; nullptr when Make fails.
MessageBase* MakeFidoBase() { return FidoMessageBase::Make().release(); }

}  // namespace

void RegisterFidoFormat() { SetBaseMaker('F', MakeFidoBase); }
