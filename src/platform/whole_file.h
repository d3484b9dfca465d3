// Whole files behind the platform seam: one reader, one durable new file,
// one durable copy and one durable replace (a new file written beside its
// target, flushed to the disk, then renamed over it), for the POSIX layer's
// readers and copy, the reference setup library, the release tools and the
// tests.  Paths are the host's own; nothing in them is rewritten.  Failures
// are Windows error codes; on POSIX errno still says why as well, for the
// tools' messages.

#ifndef QDBUPD_PLATFORM_WHOLE_FILE_H_
#define QDBUPD_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qdbupd::platform {

// The content of the regular file at path into *bytes.  Returns 0, or a
// Windows error code with *bytes emptied: 2 for a missing file, 5 for a
// folder, 87 for anything else that is no regular file (a FIFO is never
// waited on).  May throw std::bad_alloc.
[[nodiscard]] uint32_t ReadFileToString(const std::string& path, std::string* bytes);

// A new file, written from its start and made durable by Commit.  A file
// that is not committed is removed when the object goes.
class DurableFile {
 public:
  DurableFile() = default;
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Creates the file at path.  A file left there is removed first, never
  // written through: it may be a second name of a live file.  POSIX: with
  // the permissions 0666 less the umask.  False with *error set when it
  // cannot be made.
  [[nodiscard]] bool Create(const std::string& path, uint32_t* error);
  // Sets the file's permission bits (POSIX; nothing on Windows).
  [[nodiscard]] bool SetMode(unsigned mode, uint32_t* error);
  // Writes size bytes at the end.  False with *error set on failure; the
  // file is then removed.
  [[nodiscard]] bool Append(const char* data, size_t size, uint32_t* error);
  // Writes the whole content of the regular file at from at the end, read
  // in pieces of bounded size.  False with *error set on failure (as
  // ReadFileToString gives it for a from that cannot be read), and
  // *fromFailed, when given, true where reading from failed; the file is
  // then removed.
  [[nodiscard]] bool AppendFile(const std::string& from, uint32_t* error,
                                bool* fromFailed = nullptr);
  // Flushes the file to the disk and closes it; it stays.  False with
  // *error set on failure; the file is then removed.
  [[nodiscard]] bool Commit(uint32_t* error);
  // Commits the file and renames it over target in one step
  // (MoveFileDurably).  False with *error set on failure; the file is then
  // removed and target is as it was.
  [[nodiscard]] bool CommitAs(const std::string& target, bool replace, uint32_t* error);

 private:
  void Discard();
  static void Remove(const std::string& path);

  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
  std::string path_;
};

// Writes bytes to a new file at path (DurableFile: a file left there is
// removed first), flushed to the disk.  Returns 0, or a Windows error code
// with nothing left at path.
[[nodiscard]] uint32_t WriteStringToFileSync(const std::string& path, std::string_view bytes);

// Copies the regular file at from to a new file at to (DurableFile: a file
// left there is removed first), in pieces of bounded size, flushed to the
// disk.  Returns 0, or a Windows error code with nothing left at to;
// *fromFailed, when given, says whether reading from failed.
[[nodiscard]] uint32_t CopyFileDurably(const std::string& from, const std::string& to,
                                       bool* fromFailed = nullptr);

// Fills the new file of ReplaceFileDurably; false with *error set.
using FileWriter = std::function<bool(DurableFile* file, uint32_t* error)>;

// Replaces the file at path with a new one that write fills: written beside
// path under a name of this process's own, flushed to the disk, then
// renamed over path in one step, so that path is always the old file or
// the whole new one.  With replace false an existing path is never touched
// (183).  Returns 0, or a Windows error code (write's own where it failed)
// with path as it was and nothing left beside it.
[[nodiscard]] uint32_t ReplaceFileDurably(const std::string& path, const FileWriter& write,
                                          bool replace = true);

// The running process's id (getpid, GetCurrentProcessId), which makes a
// temporary name this process's own.
uint32_t ProcessId();

// Renames from to to in one step and makes the rename durable.  With
// replace an existing to is replaced; without, it is never touched (183
// where it exists).  Returns 0, or a Windows error code with to unchanged.
[[nodiscard]] uint32_t MoveFileDurably(const std::string& from, const std::string& to,
                                       bool replace = true);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_WHOLE_FILE_H_
