// What the POSIX build of the platform layer offers beyond the seam, for
// the native program's entry point and the native tools beside it: its
// path rule, whole writes to a descriptor and the command tail from argv.

#ifndef QDBUPD_PLATFORM_POSIX_H_
#define QDBUPD_PLATFORM_POSIX_H_

#include <cstddef>
#include <string>

namespace qdbupd::platform {

// The environment variable that names the registry file standing for
// HKEY_LOCAL_MACHINE.
constexpr char kRegistryFileVariable[] = "QDBUPD_REGISTRY";

// path with each backslash turned into a slash; nothing else is rewritten.
// A null path gives the empty text.  May throw std::bad_alloc.
std::string ToPosixPath(const char* path);

// Writes all count bytes, again after a signal interrupts a write.  False,
// with errno set, when a write fails or writes nothing.
bool WriteAll(int fd, const void* data, size_t count);

// argv[1] .. argv[argc - 1] joined by one space; an argument that is empty
// or holds a space or a tab is wrapped in double quotes, nothing else is
// escaped.  Null entries are passed over.  Empty for argc < 2.
std::string BuildCommandTail(int argc, char** argv);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_POSIX_H_
