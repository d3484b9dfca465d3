#include <windows.h>

#include "instcore_os.h"
#include "platform/platform.h"
#include "platform/whole_file.h"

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

std::filesystem::path HostPath(const std::string& path) { return path; }

bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error) {
  // A reader that has the target open without sharing its deletion (the
  // profile reader of a program that checks its versions) holds the
  // replacement up for a moment: try again for a while.
  for (int attempt = 0;; ++attempt) {
    *error = platform::MoveFileDurably(from.string(), to.string());
    if (*error == platform::kErrorSuccess) return true;
    if ((*error != ERROR_SHARING_VIOLATION && *error != ERROR_ACCESS_DENIED) || attempt == 100) {
      return false;
    }
    Sleep(20);
  }
}

}  // namespace qdbupd::instcore
