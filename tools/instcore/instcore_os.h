// What the reference setup library needs of the operating system beyond
// the standard library: its own location and files that reach the disk
// before they replace others (its lock is in folder_lock.h).  posix/ and
// win32/ hold one implementation each.

#ifndef QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_
#define QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_

#include <cstddef>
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

// A new file, written from its start and made durable by Commit.  A file
// that is not committed is removed when the object goes.
class DurableFile {
 public:
  DurableFile() = default;
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Creates the file at path.  A file left there is removed first, never
  // written through: it may be a second name of a live file.  False with
  // *error set (a Windows error code) when it cannot be made.
  bool Create(const std::filesystem::path& path, uint32_t* error);
  // Writes size bytes at the end.  False with *error set on failure.
  bool Append(const char* data, size_t size, uint32_t* error);
  // Flushes the file to the disk and closes it; it stays.  False with
  // *error set on failure, and the file is removed.
  bool Commit(uint32_t* error);

 private:
  void Discard();

  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
  std::filesystem::path path_;
};

// Renames from over to, replacing it in one step, and makes the rename
// durable.  False with *error set on failure; to is then unchanged.
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error);

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_INSTCORE_OS_H_
