// What the reference setup library needs of the operating system beyond
// the standard library: its own location and files that reach the disk
// before they replace others (its lock is in folder_lock.h).  posix/ and win32/ hold one
// implementation each.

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

// Ends this process at once, as SIGKILL (or TerminateProcess) would.
[[noreturn]] void KillThisProcess();

// Writes bytes to a new file at path (replacing one left there) and flushes
// it to the disk.  False, with nothing left at path, on failure; *error
// then holds a Windows error code.
bool WriteFileDurably(const std::filesystem::path& path, const std::string& bytes, uint32_t* error);

// Renames from over to, replacing it in one step, and makes the rename
// durable.  False with *error set on failure; to is then unchanged.
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error);

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_
