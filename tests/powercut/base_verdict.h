// The verdict on one message base after a cut and the run that followed it:
// every message reads back, through the library and through rvqmsg (list,
// show, check); each is the whole text of a report the site was given; and
// every message that was on the disk before the cut is still there, byte
// for byte.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/reliability/base_judge.h"

namespace powercut {

struct BaseVerdict {
  reliability::BaseReading reading;
  std::vector<std::string> damage;  // empty when the base is sound
};

struct BaseUnderTest {
  char letter = 'F';
  std::string path;     // as SetBasePath takes it
  std::string rvqmsg;   // the built rvqmsg, off the file system under test
  std::string scratch;  // a file for rvqmsg's output, off it too
};

// before: the messages the base held, durably, before the cut; texts: every
// text a message in it may have. A base that cannot be opened is damage
// only when must_exist (the run after the cut has posted into it).
BaseVerdict JudgeBase(const BaseUnderTest& base,
                      const std::vector<reliability::StoredMessage>& before,
                      const std::set<std::string>& texts, bool must_exist);

bool SameMessage(const reliability::StoredMessage& a, const reliability::StoredMessage& b);

}  // namespace powercut
