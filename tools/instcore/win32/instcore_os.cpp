#include <windows.h>

#include "instcore_os.h"

namespace qdbupd::instcore {

std::filesystem::path OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OwnFolder), &self)) {
    return {};
  }
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameA(self, name, sizeof name);
  if (length == 0 || length >= sizeof name) return {};
  return std::filesystem::path(std::string(name, length)).parent_path();
}

void KillThisProcess() {
  TerminateProcess(GetCurrentProcess(), 137);
  ExitProcess(137);  // not reached
}

std::filesystem::path HostPath(const std::string& path) { return path; }

DurableFile::~DurableFile() { Discard(); }

bool DurableFile::Create(const std::filesystem::path& path, uint32_t* error) {
  Discard();
  DeleteFileA(path.string().c_str());
  HANDLE handle = CreateFileA(path.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  return true;
}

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
    DeleteFileA(path_.string().c_str());
  }
  return ok;
}

void DurableFile::Discard() {
  if (handle_ == kNone) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
  DeleteFileA(path_.string().c_str());
}

bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error) {
  // A reader that has the target open without sharing its deletion (the
  // profile reader of a program that checks its versions) holds the
  // replacement up for a moment: try again for a while.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.string().c_str(), to.string().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    *error = GetLastError();
    if ((*error != ERROR_SHARING_VIOLATION && *error != ERROR_ACCESS_DENIED) || attempt == 100) {
      return false;
    }
    Sleep(20);
  }
}

}  // namespace qdbupd::instcore
