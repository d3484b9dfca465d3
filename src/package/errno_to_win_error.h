// The Windows error code that a FileStream stores for a C runtime error.

#ifndef QDBUPD_PACKAGE_ERRNO_TO_WIN_ERROR_H_
#define QDBUPD_PACKAGE_ERRNO_TO_WIN_ERROR_H_

#include <cstdint>

namespace qdbupd {

// ENOENT gives 2, ENOTDIR 3, EMFILE 4, EACCES 5, EBADF 6, ENOMEM 8, E2BIG 10,
// ENOEXEC 11, ENODEV 15, EXDEV 17, EINVAL 87, EAGAIN 89, EPIPE 109, ENOSPC
// 112, ECHILD 128, ENOTEMPTY 145, EEXIST 183; every other value (ENOSYS
// among them) 120.  Keyed by the names: the numbers are those of the C
// runtime in use.
uint32_t ErrnoToWinError(int errorNumber);

}  // namespace qdbupd

#endif  // QDBUPD_PACKAGE_ERRNO_TO_WIN_ERROR_H_
