// What the reference setup library needs of the operating system beyond
// the standard library and the platform seam: its own location, its path
// rule and its patience with readers (its lock is in
// folder_lock.h).  posix/ and win32/ hold one implementation each.

#ifndef QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_
#define QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace qdbupd::instcore {

// The folder that holds this library; empty when it cannot be told.
std::filesystem::path OwnFolder();

// A path as the program hands it over, for this system's file calls
// (POSIX: each backslash becomes a slash).
std::filesystem::path HostPath(const std::string& path);

// Renames from over to, replacing it in one step, and makes the rename
// durable (platform/whole_file.h); on Windows again for a while where a
// reader holds to open.  False with *error set on failure; to is then
// unchanged.
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error);

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_
