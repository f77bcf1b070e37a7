// Everything a reader can do to a base, bounded, for damaged bases and the
// fuzz targets: open it, walk it forward and backward, read every header
// (all getters) and every text by characters, lines and body lines, jump to
// odd numbers and text positions, run a mail scan and the last-read
// operations, then save one message and read it back. A walk that does not
// end within its bounds is reported as stuck (a reader that would loop
// forever); what a damaged base answers is otherwise free.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/message_base.h"

namespace reliability {

struct WalkBounds {
  // Steps of any walk (seeks, scan hits); above what the files could hold.
  uint32_t max_steps = 100000;
  // Characters read from one text before it counts as endless.
  uint32_t max_text = 1 << 20;
  // Save one message into the base after reading it.
  bool save = true;
};

struct WalkResult {
  uint16_t open_status = 0;
  int32_t messages = 0;        // messages the forward walk stood on
  uint16_t save_status = 0;    // SaveMessage's answer (when saved)
  bool saved_readable = true;  // a save that answered 0 was found again, whole
  std::string stuck;           // empty, or which walk did not end
};

// base has had SetBasePath; the walk opens and closes it. total_bytes (the
// size of all the base's files) bounds how many messages it can hold.
WalkResult WalkBase(msgbase::MessageBase& base, uint64_t total_bytes,
                    const WalkBounds& bounds = {});

}  // namespace reliability
