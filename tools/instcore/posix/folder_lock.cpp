#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qdbupd::instcore {

FolderLock::Result FolderLock::TryLock(const std::filesystem::path& file) {
  Unlock();
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Result::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? Result::kBusy : Result::kFailed;
  }
  handle_ = fd;
  return Result::kLocked;
}

void FolderLock::Unlock() {
  if (handle_ == kNone) return;
  close(static_cast<int>(handle_));  // closing the file releases the lock
  handle_ = kNone;
}

}  // namespace qdbupd::instcore
