// Whole files behind the platform seam: one reader, and one durable writer
// (a new file flushed to the disk, then renamed over its target), for the
// POSIX layer's readers and copy, the reference setup library, the release
// tools and the tests.  Paths are the host's own; nothing in them is
// rewritten.  Failures are Windows error codes; on POSIX errno still says
// why as well, for the tools' messages.

#ifndef QDBUPD_PLATFORM_WHOLE_FILE_H_
#define QDBUPD_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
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
  // Flushes the file to the disk and closes it; it stays.  False with
  // *error set on failure; the file is then removed.
  [[nodiscard]] bool Commit(uint32_t* error);

 private:
  void Discard();

  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
  std::string path_;
};

// Writes bytes to a new file at path (DurableFile: a file left there is
// removed first), flushed to the disk.  Returns 0, or a Windows error code
// with nothing left at path.
[[nodiscard]] uint32_t WriteStringToFileSync(const std::string& path, std::string_view bytes);

// Renames from to to in one step and makes the rename durable.  With
// replace an existing to is replaced; without, it is never touched (183
// where it exists).  Returns 0, or a Windows error code with to unchanged.
[[nodiscard]] uint32_t MoveFileDurably(const std::string& from, const std::string& to,
                                       bool replace = true);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_WHOLE_FILE_H_
