// The Windows error code for a C runtime error number: what a FileStream
// stores after a failing C runtime call, and what the POSIX layer's
// LastErrorCode answers after a failing system call.

#ifndef QDBUPD_PLATFORM_ERRNO_TO_WIN_ERROR_H_
#define QDBUPD_PLATFORM_ERRNO_TO_WIN_ERROR_H_

#include <cstdint>

namespace qdbupd::platform {

// ENOENT gives 2, ENOTDIR 3, EMFILE 4, EACCES 5, EBADF 6, ENOMEM 8, E2BIG 10,
// ENOEXEC 11, ENODEV 15, EXDEV 17, EINVAL 87, EAGAIN 89, EPIPE 109, ENOSPC
// 112, ECHILD 128, ENOTEMPTY 145, EEXIST 183; the POSIX names that the
// Windows C runtime never sets get what Windows says for the same failure
// (EPERM, EISDIR and EROFS 5, EBUSY and ETXTBSY 32, EDQUOT 112,
// ENAMETOOLONG 206); every other value (0 and ENOSYS among them) 120.
// Keyed by the names: the numbers are those of the C runtime in use.
uint32_t ErrnoToWinError(int errorNumber);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_ERRNO_TO_WIN_ERROR_H_
