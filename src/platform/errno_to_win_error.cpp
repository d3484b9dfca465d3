#include "platform/errno_to_win_error.h"

#include <cerrno>

namespace qdbupd::platform {

uint32_t ErrnoToWinError(int errorNumber) {
  // A switch would not compile where two names share a number (EAGAIN and
  // EWOULDBLOCK are not listed, but a runtime may alias listed ones), so
  // the table is searched in order.
  static const struct {
    int errorNumber;
    uint32_t winError;
  } kTable[] = {
      {ENOENT, 2},      {ENOTDIR, 3},        {EMFILE, 4},   {EACCES, 5},   {EBADF, 6},
      {ENOMEM, 8},      {E2BIG, 10},         {ENOEXEC, 11}, {ENODEV, 15},  {EXDEV, 17},
      {EINVAL, 87},     {EAGAIN, 89},        {EPIPE, 109},  {ENOSPC, 112}, {ECHILD, 128},
      {ENOTEMPTY, 145}, {EEXIST, 183},
#ifndef _WIN32
      {EPERM, 5},       {EISDIR, 5},         {EROFS, 5},    {EBUSY, 32},   {ETXTBSY, 32},
      {EDQUOT, 112},    {ENAMETOOLONG, 206},
#endif
  };
  for (const auto& entry : kTable) {
    if (entry.errorNumber == errorNumber) return entry.winError;
  }
  return 120;  // ERROR_CALL_NOT_IMPLEMENTED, ENOSYS's code
}

}  // namespace qdbupd::platform
