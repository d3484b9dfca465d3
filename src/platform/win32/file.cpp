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

uint32_t ReadFileToString(const std::string& path, std::string* bytes) {
  bytes->clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  if (GetFileType(file) != FILE_TYPE_DISK) error = ERROR_INVALID_PARAMETER;
  char chunk[65536];
  for (DWORD done = 1; error == ERROR_SUCCESS && done > 0;) {
    if (!ReadFile(file, chunk, sizeof chunk, &done, nullptr)) {
      error = GetLastError();
    } else {
      bytes->append(chunk, done);
    }
  }
  CloseHandle(file);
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
    DeleteFileA(path_.c_str());
  }
  return ok;
}

void DurableFile::Discard() {
  if (handle_ == kNone) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
  DeleteFileA(path_.c_str());
}

uint32_t MoveFileDurably(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExA(from.c_str(), to.c_str(), flags) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace qdbupd::platform
