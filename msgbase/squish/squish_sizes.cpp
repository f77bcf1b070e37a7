/*
 * Keeps two process-wide sizes in plain file-local variables; a setter stores its value unchecked,
 * even 0, and the getters hand it back until the next set or reset, so callers test the range
 * themselves.
 */
#include "msgbase/squish/squish_sizes.h"

#include "msgbase/squish/squish_records.h"

namespace msgbase {

namespace {

uint16_t header_length_in_force = kSquishBaseHeaderSize;
uint16_t frame_header_size_in_force = kSquishFrameHeaderSize;

}  // namespace

uint16_t SquishHeaderLengthInForce() { return header_length_in_force; }
void SetSquishHeaderLengthInForce(uint16_t length) { header_length_in_force = length; }
uint16_t SquishFrameHeaderSizeInForce() { return frame_header_size_in_force; }
void SetSquishFrameHeaderSizeInForce(uint16_t size) { frame_header_size_in_force = size; }

void ResetSquishSizesInForce() {
  header_length_in_force = kSquishBaseHeaderSize;
  frame_header_size_in_force = kSquishFrameHeaderSize;
}

}  // namespace msgbase
