// Writing a whole buffer to a POSIX descriptor, for the file layer and the
// tools beside the program.

#ifndef QDBUPD_PLATFORM_POSIX_WRITE_ALL_H_
#define QDBUPD_PLATFORM_POSIX_WRITE_ALL_H_

#include <cstddef>

namespace qdbupd::platform {

// Writes all count bytes, again after a signal interrupts a write.  False,
// with errno set, when a write fails or writes nothing.
bool WriteAll(int fd, const void* data, size_t count);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_POSIX_WRITE_ALL_H_
