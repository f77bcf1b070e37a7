// What the format table (msgbase/all_formats.h) takes from the Squish format
// beside its structure check (squish_check.h): its maker and the size of a
// message's text.
#pragma once

#include <cstdint>

namespace msgbase {

class MessageBase;

// A message's text buffer, the NUL that ends the stored text included: a
// message keeps 33999 bytes of text and drops the rest.
constexpr uint16_t kSquishTextBufferSize = 34000;

// SquishMessageBase::Make(), handed over; nullptr when its memory cannot be
// had.
MessageBase* MakeSquishBase();

}  // namespace msgbase
