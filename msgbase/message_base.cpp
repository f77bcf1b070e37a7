/*
 * Supplies the behaviour of a format that does not override an operation: setters drop their
 * value, getters answer zero or empty, and a few operations are built from the virtual calls each
 * format must fill.
 */
#include "msgbase/message_base.h"

namespace msgbase {

MessageBase::~MessageBase() = default;

// A format that keeps these defaults takes no lock of its own.
bool MessageBase::LockBase() { return false; }
bool MessageBase::UnlockBase() { return false; }

void MessageBase::SetCostValue(uint16_t) {}
void MessageBase::PutKludge(const std::string& line) { PutLine(line); }
std::string MessageBase::GetMsgIdText() { return std::string(); }

std::string MessageBase::ReadBodyLine(uint16_t max_len) {
  std::string line = ReadLine(max_len);
  while (!line.empty() && line[0] == kKludgeMark && !AtTextEnd()) line = ReadLine(max_len);
  return line;
}

bool MessageBase::LineWasCut() { return line_flag_; }
uint16_t MessageBase::GetCostValue() { return 0; }
int32_t MessageBase::GetNextReplyNum() { return 0; }
void MessageBase::SetNextReplyNum(int32_t) {}
void MessageBase::SetUnscannedFlag(bool) {}
int32_t MessageBase::GetOrdinal() { return GetMsgNumber(); }

int32_t MessageBase::GetActiveCount() {
  // This moves the current position. With messages 1, 2 and 5 and a highest number of 9,
  // SeekFrom(9) finds none and SeekPrevMsg steps back to 5; an empty base stays invalid and gives
  // 0.
  SeekFrom(GetHighestNumber());
  if (!PositionValid()) SeekPrevMsg();
  return PositionValid() ? GetMsgNumber() : 0;
}

}  // namespace msgbase
