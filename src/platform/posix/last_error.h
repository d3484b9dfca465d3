// The POSIX layer's GetLastError: one value, set by the failing calls of the
// seam (ErrnoToWinError turns their errno into a Windows error code).

#ifndef QDBUPD_PLATFORM_POSIX_LAST_ERROR_H_
#define QDBUPD_PLATFORM_POSIX_LAST_ERROR_H_

#include <cstdint>

namespace qdbupd::platform {

// What LastErrorCode() answers from now on.
void SetLastErrorCode(uint32_t code);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_POSIX_LAST_ERROR_H_
