// What the storage folder and the packed files' decoding share of the
// Win32 file calls: a holder for a handle and one walk over a folder.

#ifndef QDBUPD_TOOLS_UPDATE_ARCHIVE_WIN32_FILES_H_
#define QDBUPD_TOOLS_UPDATE_ARCHIVE_WIN32_FILES_H_

#include <windows.h>

#include <functional>
#include <string>

namespace qdbupd::update_archive {

// Closes a file or folder handle when it goes; release() hands it over.
// INVALID_HANDLE_VALUE and null both mean none.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Calls visit with each entry of folder but "." and "..", as
// FindFirstFileW and FindNextFileW list them, until visit returns false.
// True when the whole folder was listed and every visit returned true;
// false when the folder cannot be listed, a visit returned false, or the
// listing ended early.  Entries may be removed or added meanwhile.
bool VisitFolder(const std::wstring& folder,
                 const std::function<bool(const WIN32_FIND_DATAW& entry)>& visit);

}  // namespace qdbupd::update_archive

#endif  // QDBUPD_TOOLS_UPDATE_ARCHIVE_WIN32_FILES_H_
