// Writers saving numbered messages into one base, for the tests of many
// writers at once (forked children, or the rvqsaver program on another
// mount): message i of writer p is the same in every process, so a base can
// be judged afterwards against what each save answered. A writer notes each
// answer at once, so one killed in the middle leaves every answer it had.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "tests/reliability/base_judge.h"

namespace reliability {

struct SaverMessage {
  std::string sender, recipient, subject;  // subject "Msg <p>-<i>" names it
  std::vector<std::string> lines;
};

// Message i of writer p: lines of varying length, and now and then a text
// longer than JAM keeps in memory while composing.
SaverMessage MessageOfSaver(int writer, int index);
inline constexpr char kSaverKludge[] = "\x01PID: Saver 1";

// Composes the message in the open base and saves it: SaveMessage's answer.
uint16_t SaveSaverMessage(msgbase::MessageBase& base, const SaverMessage& m);

// The answer noted for a message whose base could not be opened.
inline constexpr uint16_t kSaverNotOpened = 0xFFFF;

// Saves messages 0 .. count-1 of writer into the base the AreaId names:
// opened once for all of them (keep_open, as a mail tool does) or per
// message (as posting runs do). Appends "<i> <status>" to the results file
// after every save. ready, when given, runs once before the first save (a
// start signal); false from it ends the writer. False when the writer could
// not start or note an answer.
bool RunSaver(const std::string& area, int writer, int count, bool keep_open,
              const std::string& results, const std::function<bool()>& ready = {});

// What one writer's saves answered, by message index, from its results file.
struct SaverAnswers {
  std::map<int, uint16_t> answered;
  // A killed writer's message whose answer was never noted: it may or may
  // not be in the base, never twice and never in part. -1: none.
  int in_flight = -1;
};
SaverAnswers ReadSaverAnswers(const std::string& results);

struct SaveJudgement {
  std::vector<std::string> findings;  // empty when the base holds what was answered
  int saved = 0;                      // saves that answered 0
  std::map<uint16_t, int> refused;    // other answers, by code
  int in_flight_saved = 0;            // in-flight messages found in the base
};

// Every save that answered 0 is in the base exactly once with its exact
// header and text, none that answered otherwise is there, an in-flight one
// at most once, and nothing else is there.
SaveJudgement JudgeSaves(const BaseReading& reading, const std::map<int, SaverAnswers>& writers);

// "3 x 5, 1 x 65535" for the refusals of a judgement; "none" when there are none.
std::string DescribeRefusals(const std::map<uint16_t, int>& refused);

}  // namespace reliability
