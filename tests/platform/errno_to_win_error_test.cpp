// The one table of C runtime error numbers and their Windows error codes,
// in both builds: the runtime's own numbers under wine, and natively the
// POSIX names that the Windows runtime never sets.

#include "platform/errno_to_win_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace qdbupd {
namespace {

TEST(ErrnoToWinErrorTest, TableOfTheRuntimeInUse) {
  const struct {
    int errorNumber;
    uint32_t winError;
  } kCases[] = {
      {ENOENT, 2},
      {ENOTDIR, 3},
      {EMFILE, 4},
      {EACCES, 5},
      {EBADF, 6},
      {ENOMEM, 8},
      {E2BIG, 10},
      {ENOEXEC, 11},
      {ENODEV, 15},
      {EXDEV, 17},
      {EINVAL, 87},
      {EAGAIN, 89},
      {EPIPE, 109},
      {ENOSPC, 112},
      {ECHILD, 128},
      {ENOTEMPTY, 145},
      {EEXIST, 183},
      {ENOSYS, 120},
      {0, 120},
      {EINTR, 120},
      {-1, 120},
#ifndef _WIN32
      // What the POSIX layer's failing calls report, as Windows would.
      {EPERM, 5},
      {EISDIR, 5},
      {EROFS, 5},
      {EBUSY, 32},
      {ETXTBSY, 32},
      {EDQUOT, 112},
      {ENAMETOOLONG, 206},
#endif
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::ErrnoToWinError(c.errorNumber), c.winError) << c.errorNumber;
  }
}

}  // namespace
}  // namespace qdbupd
