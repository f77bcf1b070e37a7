#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dos {

namespace {

using dos::ErrorContext;

TEST(DosCodeFromErrno, TheOneMap) {
  // Some errnos appear under several contexts on purpose: EACCES is 5 for a path but 33 for a
  // lock, and EIO is 100 or 101. EINVAL has no case of its own, so its rows reach the fallback by
  // context: 25, 100 and 101.
  struct Case {
    int error;
    ErrorContext context;
    bool dirs_found;
    uint16_t code;
  } cases[] = {
      {ENOENT, ErrorContext::kPath, true, 2},    {ENOENT, ErrorContext::kPath, false, 3},
      {ENOTDIR, ErrorContext::kPath, true, 3},   {EMFILE, ErrorContext::kPath, true, 4},
      {EACCES, ErrorContext::kPath, true, 5},    {EPERM, ErrorContext::kPath, true, 5},
      {EROFS, ErrorContext::kWrite, true, 5},    {EISDIR, ErrorContext::kRead, true, 5},
      {EEXIST, ErrorContext::kPath, true, 5},    {EBADF, ErrorContext::kRead, true, 6},
      {EBADF, ErrorContext::kLock, true, 6},     {EAGAIN, ErrorContext::kLock, true, 33},
      {EACCES, ErrorContext::kLock, true, 33},   {EIO, ErrorContext::kRead, true, 100},
      {EIO, ErrorContext::kWrite, true, 101},    {ENOSPC, ErrorContext::kWrite, true, 101},
      {EDQUOT, ErrorContext::kWrite, true, 101}, {EFBIG, ErrorContext::kWrite, true, 101},
      {EXDEV, ErrorContext::kPath, true, 17},    {EINVAL, ErrorContext::kSeek, true, 25},
      {EINVAL, ErrorContext::kRead, true, 100},  {EINVAL, ErrorContext::kWrite, true, 101},
  };
  for (const Case& c : cases) {
    // Names the row, as all of them fail on the same line.
    SCOPED_TRACE(::testing::Message()
                 << "errno " << c.error << " context " << static_cast<int>(c.context));
    EXPECT_EQ(dos::DosCodeFromErrno(c.error, c.context, c.dirs_found), c.code);
  }
}

// The reason a line gives for a failure: the system's own text of the last
// failure kept since the step began, the code's text when there was none.
TEST(FailureReason, TheSystemsTextOfTheLastFailureKept) {
  dos::ForgetFailure();
  EXPECT_EQ(dos::FailureReason(101), "Write fault");
  EXPECT_EQ(dos::LastFailureReason(), "");
  EXPECT_EQ(dos::DosCodeFromErrno(ENOSPC, ErrorContext::kWrite), 101);
  EXPECT_EQ(dos::FailureReason(101), "No space left on device");
  EXPECT_EQ(dos::FailureReason(1001), "No space left on device");  // a format's code for it
  EXPECT_EQ(dos::LastFailureReason(), "No space left on device");
  EXPECT_EQ(dos::DosCodeFromErrno(EACCES, ErrorContext::kPath), 5);
  EXPECT_EQ(dos::FailureReason(5), "Permission denied");
  EXPECT_EQ(dos::DosCodeFromErrno(EAGAIN, ErrorContext::kLock), 33);
  EXPECT_EQ(dos::FailureReason(5), "Lock violation");           // a lock not had after its retries
  EXPECT_EQ(dos::DosCodeFromErrno(0, ErrorContext::kPath), 0);  // no failure: the kept one stays
  EXPECT_EQ(dos::LastFailureReason(), "Lock violation");
  dos::ForgetFailure();
  EXPECT_EQ(dos::FailureReason(2), "File not found");
  EXPECT_EQ(dos::FailureReason(1002), "error 1002");
}

}  // namespace

}  // namespace dos
