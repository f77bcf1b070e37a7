// Two nodes find a base missing at the same moment and both create it.
// Whatever the other node saved meanwhile stays: a file that must exist is
// made with an exclusive create, never asked about and then created anew
// (which truncated the index of the other node's save, losing its
// message). The other node's whole creation and save are put between the
// steps of this node's creation, at the point where it makes the index
// file, through the fault hook.
//
// *.MSG has no such step: its creation only makes the directory, and
// making a directory that exists removes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace msgbase {

namespace {

struct Race {
  char letter;
  const char* index_file;  // where the other node's save lands in the index
};

class BaseCreationRace : public ::testing::TestWithParam<Race> {
 protected:
  void SetUp() override { RegisterAllFormats(); }
  void TearDown() override { dos::ClearFaults(); }

  static uint16_t SaveTo(MessageBase& base, const std::string& to) {
    base.BeginNewMessage();
    base.SetSenderName("Sysop");
    base.SetRecipientName(to);
    base.SetSubjectText("Receipt");
    base.PutLine("Saved by the node of " + to);
    return base.SaveMessage();
  }

  static std::vector<std::string> Recipients(MessageBase& base) {
    std::vector<std::string> names;
    for (base.SeekFrom(0); base.PositionValid(); base.SeekNextMsg()) {
      base.ReadHeader();
      names.push_back(base.GetRecipientName());
    }
    return names;
  }
};

TEST_P(BaseCreationRace, TheOtherNodesSaveBetweenTheStepsStays) {
  const Race race = GetParam();
  testkit::TempDir dir;
  const std::string area = race.letter + (dir / "mail/users");
  uint16_t other_saved = 1;
  dos::ArmFault({.call = dos::FileCall::kOpen, .pattern = race.index_file, .run_before = [&] {
                   BaseHandle other;
                   if (!OpenArea(other, area)) return;
                   other_saved = SaveTo(*other, "Node Two");
                   CloseArea(other);
                 }});
  BaseHandle base;
  ASSERT_TRUE(OpenArea(base, area));
  dos::ClearFaults();
  ASSERT_EQ(other_saved, 0) << "the other node's save did not run between the steps";
  ASSERT_EQ(SaveTo(*base, "Node One"), 0);
  EXPECT_EQ(Recipients(*base), (std::vector<std::string>{"Node Two", "Node One"}));
  EXPECT_EQ(base->GetActiveCount(), 2);
  ASSERT_TRUE(CloseArea(base));
  const BaseCheckReport report = FindBaseFormat(race.letter)->checker(area.substr(1));
  EXPECT_EQ(report.problems, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, BaseCreationRace,
                         ::testing::Values(Race{'J', "*.jdx"}, Race{'S', "*.sqi"}),
                         [](const ::testing::TestParamInfo<Race>& param) {
                           return BaseFormatTag(*FindBaseFormat(param.param.letter));
                         });

}  // namespace

}  // namespace msgbase
