#include "storage_folder.h"

#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <initializer_list>

namespace qdbupd::update_archive {

namespace {

constexpr size_t kNumberDigits = 8;
constexpr int kNamesTried = 100;
// Full access for the system, the administrators and the folder's owner
// (this process's user), inherited by everything below; nothing else, and
// nothing inherited from the folder above.
constexpr wchar_t kPrivateAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)";

// base without trailing backslashes.
std::wstring Trimmed(std::wstring base) {
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  return base;
}

// True when name is prefix, minDigits to maxDigits hexadecimal digits and
// suffix.
bool IsNumberedName(const std::wstring& name, const std::wstring& prefix, size_t minDigits,
                    size_t maxDigits, const std::wstring& suffix) {
  const size_t fixed = prefix.size() + suffix.size();
  if (name.size() < fixed + minDigits || name.size() > fixed + maxDigits ||
      name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    if (!std::iswxdigit(name[i])) return false;
  }
  return true;
}

// The name of a storage folder (suffix empty) or of its lock.
bool IsStorageName(const std::wstring& name, const std::wstring& suffix) {
  return IsNumberedName(name, kFolderPrefix, kNumberDigits, kNumberDigits, suffix);
}

// The name NSIS gives its plug-in folder: "ns", a letter, and what
// GetTempFileName adds to a prefix (hexadecimal digits, ".tmp").
bool IsPluginFolderName(const std::wstring& name) {
  return name.size() > 3 && name.compare(0, 2, L"ns") == 0 && std::iswlower(name[2]) &&
         IsNumberedName(name.substr(3), L"", 1, 4, L".tmp");
}

// A lock that no run holds can be deleted; the holder's unshared handle
// refuses that to every other process.
bool Unheld(const std::wstring& lock) {
  return DeleteFileW(lock.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Opens a new lock file, unshared and deleted when its handle closes.
HANDLE CreateLock(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

bool CreatePrivateFolder(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateAccess, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const bool made = CreateDirectoryW(path.c_str(), &attributes);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return made;
}

// A new storage folder below base with its lock held; the folder is empty
// and lock is INVALID_HANDLE_VALUE when none could be made.
struct NewFolder {
  std::wstring folder;
  HANDLE lock = INVALID_HANDLE_VALUE;
};

NewFolder MakeFolderBelow(const std::wstring& base) {
  // A number that differs between runs started at once; the next one is
  // tried when a name is taken.
  uint32_t number = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < kNamesTried; ++attempt, ++number) {
    wchar_t digits[kNumberDigits + 1];
    std::swprintf(digits, kNumberDigits + 1, L"%08X", number);
    const std::wstring folder = base + L"\\" + kFolderPrefix + digits;
    HANDLE lock = CreateLock(folder + kLockSuffix);
    if (lock == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return {};
    }
    if (CreatePrivateFolder(folder)) return {folder, lock};
    const DWORD error = GetLastError();
    CloseHandle(lock);
    if (error != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

}  // namespace

void RemoveAbandonedFolders(const std::wstring& base) {
  const std::wstring folder = Trimmed(base);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    const std::wstring path = folder + L"\\" + name;
    bool abandoned = false;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (IsStorageName(name, kLockSuffix)) (void)Unheld(path);  // a lock without its folder
    } else if (IsStorageName(name, L"")) {
      abandoned = Unheld(path + kLockSuffix);
    } else if (IsPluginFolderName(name)) {
      // Only a folder that holds our plug-in, and only when no run has it
      // loaded.
      abandoned = DeleteFileW((path + L"\\" + kPluginFile).c_str());
    }
    if (abandoned) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool FitsAnsiPaths(const std::wstring& folder, size_t longestRelative) {
  const int count = static_cast<int>(folder.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, folder.data(), count, nullptr, 0, nullptr, nullptr);
  if (count == 0 || bytes <= 0) return false;
  std::string ansi(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, folder.data(), count, ansi.data(), bytes, nullptr, nullptr);
  std::wstring back(folder.size() * 2, L'\0');
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, back.data(),
                                        static_cast<int>(back.size()));
  back.resize(units > 0 ? static_cast<size_t>(units) : 0);
  return back == folder && ansi.size() + 1 + longestRelative <= kLongestAnsiPath;
}

std::wstring MakeStorageFolder(const std::wstring& temp, const std::wstring& fallback,
                               size_t longestRelative) {
  for (const std::wstring& base : {temp, fallback}) RemoveAbandonedFolders(base);
  for (const std::wstring& base : {temp, fallback}) {
    if (Trimmed(base).empty()) continue;
    const NewFolder made = MakeFolderBelow(Trimmed(base));
    if (made.folder.empty()) continue;
    if (FitsAnsiPaths(made.folder, longestRelative)) return made.folder;  // the lock stays held
    RemoveDirectoryW(made.folder.c_str());
    CloseHandle(made.lock);
  }
  return L"";
}

}  // namespace qdbupd::update_archive
