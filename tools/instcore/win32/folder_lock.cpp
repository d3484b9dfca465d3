#include <windows.h>

#include "folder_lock.h"

namespace qdbupd::instcore {

FolderLock::Result FolderLock::TryLock(const std::filesystem::path& file) {
  Unlock();
  HANDLE handle = CreateFileA(file.string().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? Result::kBusy : Result::kFailed;
  }
  OVERLAPPED at{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(handle);
    return busy ? Result::kBusy : Result::kFailed;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return Result::kLocked;
}

void FolderLock::Unlock() {
  if (handle_ == kNone) return;
  // Unlocked at once: a lock that goes with the handle may linger.
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  UnlockFileEx(handle, 0, 1, 0, &at);
  CloseHandle(handle);
  handle_ = kNone;
}

}  // namespace qdbupd::instcore
