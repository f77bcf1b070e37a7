// What the file layer tells the test hooks of file_faults.h: every OS call
// and byte it moves (for the statistics) and every DOS call it is about to
// make (for the armed faults).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_faults.h"

namespace dos {

void CountOsCall();
void CountBytesRead(uint64_t bytes);
void CountBytesWritten(uint64_t bytes);

// True when an armed rule fails this call; code receives the code to answer.
// name is the DOS or host name of the file; only its last component counts.
bool FaultFires(FileCall call, std::string_view name, uint16_t& code);
// The same for a call on two names (a rename): a rule matches when either does.
// made_anyway receives the rule's wish that the call be made all the same.
bool FaultFires(FileCall call, std::string_view name, std::string_view other, uint16_t& code,
                bool& made_anyway);

}  // namespace dos
