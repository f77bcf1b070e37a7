// What the format table (msgbase/all_formats.h) takes from the *.MSG format
// beside its structure check (fido_check.h): its maker.
#pragma once

namespace msgbase {

class MessageBase;

// FidoMessageBase::Make(), handed over; nullptr when its memory cannot be had.
MessageBase* MakeFidoBase();

}  // namespace msgbase
