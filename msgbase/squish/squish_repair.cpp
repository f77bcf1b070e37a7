#include "msgbase/squish/squish_repair.h"

#include <string>

#include "support/little_endian.h"

uint16_t RepairSquishTornTail(BinaryFile& data, const SquishBaseHeader& header,
                              int32_t last_indexed, bool& cut, RepairReport& report) {
  cut = false;
  if (header.num_msg <= 0 || header.last_frame == 0 || header.last_frame != last_indexed) {
    return 0;
  }
  uint8_t bytes[kSquishFrameHeaderSize];
  uint16_t got = 0;
  uint16_t code = ReadRecordsAt(data, static_cast<uint32_t>(header.last_frame), bytes,
                                kSquishFrameHeaderSize, got);
  if (code != 0) return code;
  if (got < kSquishFrameHeaderSize) return 0;  // the chain's own damage, not a torn save
  SquishFrameHeader frame;
  DecodeSquishFrameHeader(bytes, frame);
  if (frame.id != kSquishFrameId || frame.frame_type != kSquishMessageFrame ||
      frame.next_frame == 0) {
    return 0;
  }
  cut = true;
  report.Change("the torn tail of a save is taken off: the last message's frame " +
                std::to_string(header.last_frame) + " links on to frame " +
                std::to_string(frame.next_frame) + ", which the base header does not count");
  if (report.dry_run) return 0;
  uint8_t zero[4];
  EncodeFixedInt32(zero, 0);
  return WriteRecordsAt(data, static_cast<uint32_t>(header.last_frame) + 4, zero, sizeof zero);
}
