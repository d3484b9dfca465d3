// The C runtime's low-level file calls, on POSIX descriptors, and the whole
// files and the file copy built on them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "platform/errno_to_win_error.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/posix/last_error.h"
#include "platform/whole_file.h"

namespace qdbupd::platform {

namespace {

// Closes a descriptor when it goes; Release() hands it over.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// read() of up to count bytes, repeated when a signal interrupts it.
ssize_t ReadSome(int fd, void* buffer, size_t count) {
  ssize_t done;
  do {
    done = read(fd, buffer, count);
  } while (done < 0 && errno == EINTR);
  return done;
}

// A file opened for reading as _open opens it: a folder is refused with
// EACCES (open() would take it).  O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer; reads block again afterwards (a FIFO without a
// writer reads as empty).  -1 with errno on failure.
int OpenForReading(const std::string& path, struct stat* status) {
  Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return -1;
  if (fstat(fd.get(), status) != 0) return -1;
  if (S_ISDIR(status->st_mode)) {
    errno = EACCES;
    return -1;
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd.Release();
}

// An open regular file; -1 with errno for anything else.
int OpenRegularFile(const std::string& path, struct stat* status) {
  Descriptor fd(OpenForReading(path, status));
  if (fd.get() < 0) return -1;
  if (!S_ISREG(status->st_mode)) {
    errno = EINVAL;
    return -1;
  }
  return fd.Release();
}

}  // namespace

uint32_t ReadFileToString(const std::string& path, std::string* bytes) {
  bytes->clear();
  struct stat status {};
  Descriptor fd(OpenRegularFile(path, &status));
  if (fd.get() < 0) return ErrnoToWinError(errno);
  if (status.st_size > 0) bytes->reserve(static_cast<size_t>(status.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t done = ReadSome(fd.get(), chunk, sizeof chunk);
    if (done < 0) {
      bytes->clear();
      return ErrnoToWinError(errno);
    }
    if (done == 0) return kErrorSuccess;
    bytes->append(chunk, static_cast<size_t>(done));
  }
}

DurableFile::~DurableFile() { Discard(); }

bool DurableFile::Create(const std::string& path, uint32_t* error) {
  Discard();
  (void)unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = ErrnoToWinError(errno);
    return false;
  }
  handle_ = fd;
  path_ = path;
  return true;
}

bool DurableFile::SetMode(unsigned mode, uint32_t* error) {
  if (fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode)) == 0) return true;
  *error = ErrnoToWinError(errno);
  Discard();
  return false;
}

bool DurableFile::Append(const char* data, size_t size, uint32_t* error) {
  if (WriteAll(static_cast<int>(handle_), data, size)) return true;
  const int saved = errno;
  *error = ErrnoToWinError(saved);
  Discard();
  errno = saved;
  return false;
}

bool DurableFile::AppendFile(const std::string& from, uint32_t* error, bool* fromFailed) {
  struct stat status {};
  Descriptor in(OpenRegularFile(from, &status));
  char piece[65536];
  ssize_t done = in.get() < 0 ? -1 : 1;
  while (done > 0) {
    done = ReadSome(in.get(), piece, sizeof piece);
    if (done > 0 && !Append(piece, static_cast<size_t>(done), error)) return false;
  }
  if (done == 0) return true;
  const int saved = errno;
  *error = ErrnoToWinError(saved);
  if (fromFailed != nullptr) *fromFailed = true;
  Discard();
  errno = saved;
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
    *error = ErrnoToWinError(saved);
    Remove(path_);
    errno = saved;
  }
  return ok;
}

void DurableFile::Discard() {
  if (handle_ == kNone) return;
  const int saved = errno;
  close(static_cast<int>(handle_));
  handle_ = kNone;
  Remove(path_);
  errno = saved;
}

void DurableFile::Remove(const std::string& path) {
  const int saved = errno;  // the failure's own stays for the tools' messages
  (void)unlink(path.c_str());
  errno = saved;
}

uint32_t MoveFileDurably(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    if (rename(from.c_str(), to.c_str()) != 0) return ErrnoToWinError(errno);
  } else {
    // link() fails where the name exists: nothing is ever replaced.
    if (link(from.c_str(), to.c_str()) != 0) return ErrnoToWinError(errno);
    unlink(from.c_str());
  }
  // The rename itself reaches the disk with its folder.
  const std::string::size_type slash = to.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)fsync(fd.get());
  return kErrorSuccess;
}

bool CopyFileOver(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) {
    SetLastErrorCode(kErrorInvalidParameter);
    return false;
  }
  try {
    const std::string source = ToPosixPath(from);
    // As CopyFileA, the copy keeps the source's permissions.
    struct stat status {};
    if (stat(source.c_str(), &status) != 0) {
      SetLastErrorCode(ErrnoToWinError(errno));
      return false;
    }
    const uint32_t error = ReplaceFileDurably(ToPosixPath(to), [&](DurableFile* file, uint32_t* e) {
      return file->SetMode(status.st_mode & 07777, e) && file->AppendFile(source, e);
    });
    SetLastErrorCode(error);
    return error == kErrorSuccess;
  } catch (const std::bad_alloc&) {
    SetLastErrorCode(kErrorNotEnoughMemory);
    return false;
  }
}

int FileOpenReadOnly(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  try {
    struct stat status {};
    return OpenForReading(ToPosixPath(path), &status);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}

int FileRead(int descriptor, void* buffer, uint32_t count) {
  if (count > static_cast<uint32_t>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(ReadSome(descriptor, buffer, count));
}

int FileWrite(int descriptor, const void* buffer, uint32_t count) {
  if (count > static_cast<uint32_t>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  ssize_t done;
  do {
    done = write(descriptor, buffer, count);
  } while (done < 0 && errno == EINTR);
  return static_cast<int>(done);
}

int32_t FileSeek(int descriptor, int32_t offset, int origin) {
  int whence;
  switch (origin) {
    case kSeekSet:
      whence = SEEK_SET;
      break;
    case kSeekCur:
      whence = SEEK_CUR;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  const off_t before = lseek(descriptor, 0, SEEK_CUR);
  if (before < 0) return -1;
  const off_t position = lseek(descriptor, offset, whence);
  if (position < 0) return -1;
  if (position > INT32_MAX) {
    // _lseek's 32-bit answer cannot hold it: fail and stay where it was.
    lseek(descriptor, before, SEEK_SET);
    errno = EINVAL;
    return -1;
  }
  return static_cast<int32_t>(position);
}

int FileCommit(int descriptor) { return fsync(descriptor); }

int FileClose(int descriptor) { return close(descriptor); }

int FileUnlink(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  try {
    return unlink(ToPosixPath(path).c_str());
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}

int ErrorNumber() { return errno; }

bool WriteAll(int fd, const void* data, size_t count) {
  const char* next = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t done = write(fd, next, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    next += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace qdbupd::platform
