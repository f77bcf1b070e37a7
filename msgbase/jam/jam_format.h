// What the format table (msgbase/all_formats.h) takes from the JAM format
// beside its structure check (jam_check.h): its maker.
#pragma once

namespace msgbase {

class MessageBase;

// JamMessageBase::Make(), handed over; nullptr when its memory cannot be had.
MessageBase* MakeJamBase();

}  // namespace msgbase
