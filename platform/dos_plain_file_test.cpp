#include "platform/dos_plain_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/dos_errors.h"
#include "platform/dos_test_dir.h"

namespace dos {

namespace {

class PlainFileTest : public dos_test::DosDirTest {};

// What a door might leave under a report's name: only a plain file (or a
// link to one) is opened; the rest is refused at once, a FIFO without a
// writer included, and says what it is.
TEST_F(PlainFileTest, OnlyAPlainFileIsOpened) {
  Put("report", "text");
  std::filesystem::create_symlink(Host("report"), Host("linked"));
  std::filesystem::create_symlink(Host("gone"), Host("dangling"));
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0600), 0);
  Dir("folder");
  std::filesystem::create_symlink("/dev/null", Host("device"));
  struct Case {
    const char* name;
    uint16_t code;
    const char* reason;  // FailureReason of the code
  } cases[] = {
      {"C:\\REPORT", 0, ""},
      {"C:\\LINKED", 0, ""},
      {"C:\\MISSING", 2, "No such file or directory"},
      {"C:\\NODIR\\REPORT", 3, "No such file or directory"},
      {"C:\\DANGLING", 2, "No such file or directory"},
      {"C:\\FIFO", 5, "a FIFO, not a plain file"},
      {"C:\\FOLDER", 5, "a directory, not a plain file"},
      {"C:\\DEVICE", 5, "a device, not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::ForgetFailure();
    dos::Handle handle = dos::kNoHandle;
    ASSERT_EQ(dos::OpenPlainFile(c.name, handle), c.code);
    if (c.code != 0) {
      EXPECT_EQ(handle, dos::kNoHandle);
      EXPECT_EQ(dos::FailureReason(c.code), c.reason);
      continue;
    }
    char bytes[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(dos::ReadFile(handle, bytes, sizeof bytes, got), 0);
    EXPECT_EQ(std::string(bytes, got), "text");
    EXPECT_EQ(dos::CloseFile(handle), 0);
  }
  EXPECT_TRUE(Exists("fifo"));
}

TEST_F(PlainFileTest, DirectoryFailureSaysWhy) {
  Dir("mail/users");
  Put("mail/file", "");
  EXPECT_EQ(dos::DirectoryFailure("C:\\MAIL\\USERS\\"), "");
  EXPECT_EQ(dos::DirectoryFailure("C:\\MAIL\\GONE\\"), "No such file or directory");
  EXPECT_EQ(dos::DirectoryFailure("C:\\MAIL\\FILE\\"), "Not a directory");
}

}  // namespace

}  // namespace dos
