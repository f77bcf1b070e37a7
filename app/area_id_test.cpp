#include "app/area_id.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testkit/temp_dir.h"

namespace app {

namespace {

TEST(AreaIdTest, LetterDirectoryAndFile) {
  struct Case {
    uint8_t type;
    const char* path;
    const char* file;
    const char* id;
  };
  // Type 0 and the unknown type 7 leave the file name out, so "IGNORED" and the last "USERS" must
  // not show up in the result.
  const Case cases[] = {
      {1, "C:\\MAIL", "USERS", "JC:\\MAIL\\USERS"},
      {0, "C:\\MAIL\\USER\\", "IGNORED", "FC:\\MAIL\\USER\\"},
      {2, "C:\\MAIL\\", "SYSOP", "SC:\\MAIL\\SYSOP"},
      {1, "C:\\MAIL\\\\", "USERS", "JC:\\MAIL\\\\USERS"},  // kept as typed
      {1, "C:\\MY MAIL", "USERS", "JC:\\MY MAIL\\USERS"},  // blanks kept
      {0, "/bbs/mail/", "", "F/bbs/mail/"},                // '/' needs no '\'
      {0, "", "", "F\\"},
      {7, "C:\\MAIL", "USERS", "?C:\\MAIL\\"},  // no format answers '?'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(MakeAreaId(c.type, c.path, c.file), c.id);
  }
  // The two bases differ in type, path and file, so a mix-up of user and sysop fields would show.
  PostConfig config;
  config.UserBasePath = "C:\\U";
  config.UserBaseType = kBaseTypeJam;
  config.UserBaseFile = "USERS";
  config.SysopBasePath = "C:\\S";
  config.SysopBaseType = kBaseTypeSquish;
  config.SysopBaseFile = "SYSOP";
  EXPECT_EQ(UserAreaId(config), "JC:\\U\\USERS");
  EXPECT_EQ(SysopAreaId(config), "SC:\\S\\SYSOP");
}

TEST(AreaIdTest, DirectoryTest) {
  testkit::TempDir dir;
  std::filesystem::create_directories(dir / "mail/users");
  // Made without a blank on purpose: the case "my mail" is found only because the blank is removed
  // before the search.
  std::filesystem::create_directories(dir / "mymail");
  // An existing name that is no directory, for the attribute check.
  testkit::WriteHostFile(dir / "plain", "x");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {dir / "mail", true},
      {dir / "mail\\", true},
      {dir / "mail\\\\", true},
      {dir / "MAIL/USERS/", true},  // any letter case
      {dir / "my mail", true},      // tested without its blanks
      {dir / "mail/nope", false},
      {dir / "plain", false},  // a file is no directory
      {"\\", true},            // the root
      {"", false},             // never configured
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BaseDirectoryExists(c.path), c.exists);
  }
}

}  // namespace

}  // namespace app
