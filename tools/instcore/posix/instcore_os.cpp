#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "instcore_os.h"
#include "platform/errno_to_win_error.h"
#include "platform/posix.h"

namespace qdbupd::instcore {

namespace {

bool SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::filesystem::path OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::filesystem::path() : self.parent_path();
}

void KillThisProcess() {
  kill(getpid(), SIGKILL);
  _exit(137);  // not reached
}

std::filesystem::path HostPath(const std::string& path) {
  return platform::ToPosixPath(path.c_str());
}

DurableFile::~DurableFile() { Discard(); }

bool DurableFile::Create(const std::filesystem::path& path, uint32_t* error) {
  Discard();
  (void)unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = platform::ErrnoToWinError(errno);
    return false;
  }
  handle_ = fd;
  path_ = path;
  return true;
}

bool DurableFile::Append(const char* data, size_t size, uint32_t* error) {
  if (platform::WriteAll(static_cast<int>(handle_), data, size)) return true;
  *error = platform::ErrnoToWinError(errno);
  Discard();
  return false;
}

bool DurableFile::Commit(uint32_t* error) {
  const int fd = static_cast<int>(handle_);
  handle_ = kNone;
  bool ok = fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    *error = platform::ErrnoToWinError(saved);
    unlink(path_.c_str());
  }
  return ok;
}

void DurableFile::Discard() {
  if (handle_ == kNone) return;
  close(static_cast<int>(handle_));
  handle_ = kNone;
  unlink(path_.c_str());
}

bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    *error = platform::ErrnoToWinError(errno);
    return false;
  }
  (void)SyncFolderOf(to);
  return true;
}

}  // namespace qdbupd::instcore
