// The header length and frame-header size in force: one value each for the
// whole process, shared by every Squish base. The last base header read sets
// them; a base that stores 0 in len or sz_sqhdr is read with them, and a
// base we create gets the frame-header size in force.
#pragma once

#include <cstdint>

namespace msgbase {

uint16_t SquishHeaderLengthInForce();  // starts as 256
void SetSquishHeaderLengthInForce(uint16_t length);
uint16_t SquishFrameHeaderSizeInForce();  // starts as 28
void SetSquishFrameHeaderSizeInForce(uint16_t size);
// Back to 256 and 28, for tests that must not depend on each other.
void ResetSquishSizesInForce();

}  // namespace msgbase
