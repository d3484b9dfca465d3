// The C runtime's low-level file calls, and whole files.

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/whole_file.h"

namespace qdbupd::platform {

int FileOpenReadOnly(const char* path) {
  // _open shares the file with everybody (_SH_DENYNO).
  return _open(path, _O_RDONLY | _O_BINARY);
}

int FileRead(int descriptor, void* buffer, uint32_t count) {
  return _read(descriptor, buffer, count);
}

int FileWrite(int descriptor, const void* buffer, uint32_t count) {
  return _write(descriptor, buffer, count);
}

int32_t FileSeek(int descriptor, int32_t offset, int origin) {
  return _lseek(descriptor, offset, origin);
}

int FileCommit(int descriptor) { return _commit(descriptor); }

int FileClose(int descriptor) { return _close(descriptor); }

int FileUnlink(const char* path) { return _unlink(path); }

int ErrorNumber() { return errno; }

namespace {

// Holds a file handle until it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The regular file at path, open for reading and shared with everybody;
// invalid, with the reason in GetLastError, when it cannot be opened or is
// no file on a disk.
HANDLE OpenForReading(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Reads the file in pieces into take until its end.  0, or the error of the
// read that failed.
template <typename Take>
DWORD ReadPieces(const FileHandle& file, Take take) {
  char piece[65536];
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(file.get(), piece, sizeof piece, &done, nullptr)) return GetLastError();
    if (done == 0) return ERROR_SUCCESS;
    if (!take(piece, done)) return ERROR_SUCCESS;
  }
}

}  // namespace

uint32_t ReadFileToString(const std::string& path, std::string* bytes) {
  bytes->clear();
  const FileHandle file(OpenForReading(path));
  if (!file.valid()) return GetLastError();
  const DWORD error = ReadPieces(file, [&](const char* piece, DWORD size) {
    bytes->append(piece, size);
    return true;
  });
  if (error != ERROR_SUCCESS) bytes->clear();
  return error;
}

DurableFile::~DurableFile() { Discard(); }

bool DurableFile::Create(const std::string& path, uint32_t* error) {
  Discard();
  DeleteFileA(path.c_str());
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  return true;
}

bool DurableFile::SetMode(unsigned /*mode*/, uint32_t* /*error*/) { return true; }

bool DurableFile::Append(const char* data, size_t size, uint32_t* error) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) {
      const DWORD reason = GetLastError();
      *error = reason != ERROR_SUCCESS ? reason : ERROR_WRITE_FAULT;
      Discard();
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool DurableFile::AppendFile(const std::string& from, uint32_t* error, bool* fromFailed) {
  const FileHandle in(OpenForReading(from));
  DWORD readError = in.valid() ? ERROR_SUCCESS : GetLastError();
  bool written = true;
  if (in.valid()) {
    readError = ReadPieces(in, [&](const char* piece, DWORD size) {
      written = Append(piece, size, error);
      return written;
    });
  }
  if (!written) return false;
  if (readError == ERROR_SUCCESS) return true;
  *error = readError;
  if (fromFailed != nullptr) *fromFailed = true;
  Discard();
  return false;
}

bool DurableFile::Commit(uint32_t* error) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  handle_ = kNone;
  bool ok = FlushFileBuffers(handle);
  DWORD saved = GetLastError();
  if (!CloseHandle(handle) && ok) {
    ok = false;
    saved = GetLastError();
  }
  if (!ok) {
    *error = saved;
    Remove(path_);
  }
  return ok;
}

void DurableFile::Discard() {
  if (handle_ == kNone) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
  Remove(path_);
}

void DurableFile::Remove(const std::string& path) { DeleteFileA(path.c_str()); }

uint32_t MoveFileDurably(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExA(from.c_str(), to.c_str(), flags) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace qdbupd::platform
