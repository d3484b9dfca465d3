// The lock that keeps two updates of one installation apart: an exclusive
// lock on a file in the setup folder.  The reference setup library takes it
// for its whole update; the tests take the same lock to play another
// updater.  posix/ and win32/ hold one implementation each.

#ifndef QDBUPD_TOOLS_INSTCORE_FOLDER_LOCK_H_
#define QDBUPD_TOOLS_INSTCORE_FOLDER_LOCK_H_

#include <cstdint>
#include <filesystem>

namespace qdbupd::instcore {

// An exclusive lock on a lock file, released when the object goes (or the
// process ends).  flock natively, LockFileEx on Windows.
class FolderLock {
 public:
  enum class Result { kLocked, kBusy, kFailed };

  FolderLock() = default;
  ~FolderLock() { Unlock(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on file (made when missing) without waiting.
  Result TryLock(const std::filesystem::path& file);
  void Unlock();
  bool held() const { return handle_ != kNone; }

 private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
};

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_FOLDER_LOCK_H_
