#include "msgbase/opener.h"

#include <gtest/gtest.h>

#include "tests/testkit/recording_base.h"

namespace msgbase {

namespace {

using testkit::RecordingBase;
using Calls = std::vector<std::string>;

TEST(OpenArea, TypeLetterInEitherCase) {
  struct Case {
    char installed;
    std::string area_id;
  } cases[] = {
      {'J', "JC:\\MAIL\\USERS"}, {'J', "jC:\\MAIL\\USERS"}, {'F', "fC:\\MAIL\\NET"},
      {'S', "SC:\\MAIL\\SYSOP"}, {'s', "sC:\\MAIL\\SYSOP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area_id);
    auto installed = RecordingBase::Install(c.installed);
    BaseHandle base;
    ASSERT_TRUE(OpenArea(base, c.area_id));
    ASSERT_NE(base, nullptr);
    // Just the letter is folded: the path reaches the object with its case kept. CreateBase is
    // absent because BaseExists answered yes.
    EXPECT_EQ(installed.log().calls, (Calls{"Make", "SetBasePath(" + c.area_id.substr(1) + ")",
                                            "BaseExists", "OpenBase"}));
    EXPECT_TRUE(CloseArea(base));
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(installed.log().alive, 0);
  }
}

TEST(OpenArea, OtherLettersAndEmptyIdsOpenNothing) {
  auto f = RecordingBase::Install('F');
  // The three makers share one log, so a single set of checks covers whichever of them a wrong id
  // might reach.
  auto j = RecordingBase::Install('J', f.shared_log());
  auto s = RecordingBase::Install('S', f.shared_log());
  // A letter no format owns cannot be given a maker either.
  static std::shared_ptr<testkit::RecordingLog> stray = std::make_shared<testkit::RecordingLog>();
  // The lambda captures nothing and can still name stray because stray is static.
  for (char letter : {'X', 'a', 'A'})
    EXPECT_EQ(
        SetBaseMaker(letter, [] { return static_cast<MessageBase*>(new RecordingBase(stray)); }),
        nullptr);
  // None of these ids starts with a letter that has a maker. A blank before the J is itself the
  // first character, and the byte C6 is negative where char is signed, so the slot lookup has to
  // cope with that too.
  for (const std::string area_id :
       {"XC:\\MAIL", "", "1C:\\MAIL", " JC:\\MAIL", "\xC6", "AC:\\MAIL"}) {
    SCOPED_TRACE("'" + area_id + "'");
    // The variable held an open base before: it is given up, not kept.
    BaseHandle base(new RecordingBase(f.shared_log()));
    EXPECT_FALSE(OpenArea(base, area_id));
    EXPECT_EQ(base, nullptr);
  }
  EXPECT_EQ(f.log().made, 6);  // only the ones made by hand above
  // MakeBase resets the handle before it looks at the id, so the old object is gone even when the
  // id is empty.
  EXPECT_EQ(f.log().alive, 0);
  EXPECT_FALSE(f.log().Has("Make"));
  EXPECT_EQ(stray->made, 0);
  for (char letter : {'X', 'a', 'A'}) SetBaseMaker(letter, nullptr);
}

TEST(OpenArea, LetterWithoutAFormatFailsCleanly) {
  // The table outlives the test, so the maker taken out is kept and put back at the end.
  BaseMaker previous = SetBaseMaker('J', nullptr);
  BaseHandle base;
  EXPECT_FALSE(OpenArea(base, "JC:\\MAIL\\USERS"));
  EXPECT_EQ(base, nullptr);
  SetBaseMaker('J', previous);
}

TEST(OpenArea, PathIsCharactersTwoTo129) {
  auto installed = RecordingBase::Install('S');
  std::string path(200, 'p');
  // The letters repeat every 26 places, so a path cut one place off would not match. The last
  // character kept is path[127], an 'x', since 127 % 26 is 23.
  for (size_t i = 0; i < path.size(); ++i) path[i] = static_cast<char>('a' + i % 26);
  BaseHandle base;
  ASSERT_TRUE(OpenArea(base, "S" + path));
  EXPECT_EQ(installed.log().calls.at(1), "SetBasePath(" + path.substr(0, 128) + ")");

  ASSERT_TRUE(CloseArea(base));
  ASSERT_TRUE(OpenArea(base, "S"));  // a bare letter gives an empty path
  // The log still holds the first open, whose path was long, so this entry can come just from the
  // second.
  EXPECT_TRUE(installed.log().Has("SetBasePath()"));
  EXPECT_TRUE(CloseArea(base));
}

TEST(OpenArea, MissingBaseIsCreatedThenOpened) {
  auto installed = RecordingBase::Install('J');
  installed.log().answers.base_exists = false;
  BaseHandle base;
  ASSERT_TRUE(OpenArea(base, "JC:\\MAIL\\USERS"));
  EXPECT_EQ(installed.log().calls, (Calls{"Make", "SetBasePath(C:\\MAIL\\USERS)", "BaseExists",
                                          "CreateBase(200,10)", "OpenBase"}));
  EXPECT_TRUE(CloseArea(base));
}

// Each case lets one step of OpenArea fail and pins the whole call list. The failing step ends the
// sequence: CloseBase is not called, as the base never opened, and Destroy comes from ReleaseBase.
// Where the maker gives no object there is nothing to name or destroy, so "Make" stands alone.
TEST(OpenArea, FailuresLeaveNothingBehind) {
  struct Case {
    const char* name;
    testkit::RecordingAnswers answers;
    Calls calls;
  } cases[] = {
      {"no memory",
       [] {
         testkit::RecordingAnswers a;
         a.make_fails = true;
         return a;
       }(),
       {"Make"}},
      {"create fails",
       [] {
         testkit::RecordingAnswers a;
         a.base_exists = false;
         a.create_base = 5;
         return a;
       }(),
       {"Make", "SetBasePath(C:\\B)", "BaseExists", "CreateBase(200,10)", "Destroy"}},
      {"open fails",
       [] {
         testkit::RecordingAnswers a;
         a.open_base = 33;
         return a;
       }(),
       {"Make", "SetBasePath(C:\\B)", "BaseExists", "OpenBase", "Destroy"}},
      {"open after create fails",
       [] {
         testkit::RecordingAnswers a;
         a.base_exists = false;
         a.open_base = 2;
         return a;
       }(),
       {"Make", "SetBasePath(C:\\B)", "BaseExists", "CreateBase(200,10)", "OpenBase", "Destroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = RecordingBase::Install('S');
    installed.log().answers = c.answers;
    BaseHandle base;
    EXPECT_FALSE(OpenArea(base, "SC:\\B"));
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(installed.log().calls, c.calls);
    EXPECT_EQ(installed.log().alive, 0);
  }
}

TEST(CloseArea, EmptyVariableIsFalseAndDoesNothing) {
  auto installed = RecordingBase::Install('F');
  BaseHandle base;
  EXPECT_FALSE(CloseArea(base));
  EXPECT_EQ(base, nullptr);
  EXPECT_TRUE(installed.log().calls.empty());
}

TEST(CloseArea, ClosesAndReleasesWhateverTheCloseAnswers) {
  for (uint16_t status : {uint16_t{0}, uint16_t{6}}) {
    SCOPED_TRACE(status);
    auto installed = RecordingBase::Install('F');
    installed.log().answers.close_base = status;
    BaseHandle base;
    ASSERT_TRUE(OpenArea(base, "FMAIL"));
    // Drops the calls of the open, so the list below holds the close alone.
    installed.log().calls.clear();
    // A close status of 6 makes the answer false but does not keep the object: Destroy follows
    // CloseBase in both rounds.
    EXPECT_EQ(CloseArea(base), status == 0);
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(installed.log().calls, (Calls{"CloseBase", "Destroy"}));
  }
}

TEST(MakeBase, BuildsAndNamesWithoutOpening) {
  auto installed = RecordingBase::Install('J');
  BaseHandle base;
  ASSERT_TRUE(MakeBase(base, "jMAIL\\X"));
  // MakeBase stops once the path is set, so neither BaseExists nor OpenBase is logged.
  EXPECT_EQ(installed.log().calls, (Calls{"Make", "SetBasePath(MAIL\\X)"}));
  ReleaseBase(base);
  EXPECT_EQ(base, nullptr);
  EXPECT_EQ(installed.log().calls.back(), "Destroy");
  ReleaseBase(base);  // an empty variable is fine
  EXPECT_EQ(installed.log().alive, 0);
}

// The result of Install puts the displaced maker back when it goes out of scope. The second open
// must then reach outer, whose count is 1 and not 2 because the first open went to inner.
TEST(RecordingInstall, RestoresThePreviousMaker) {
  auto outer = RecordingBase::Install('J');
  {
    auto inner = RecordingBase::Install('J');
    BaseHandle base;
    ASSERT_TRUE(OpenArea(base, "JX"));
    EXPECT_TRUE(CloseArea(base));
    EXPECT_EQ(inner.log().made, 1);
  }
  BaseHandle base;
  ASSERT_TRUE(OpenArea(base, "JX"));
  EXPECT_TRUE(CloseArea(base));
  EXPECT_EQ(outer.log().made, 1);
}

}  // namespace

}  // namespace msgbase
