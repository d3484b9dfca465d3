#include "storage_folder.h"

#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ansi_text.h"
#include "archive_names.h"
#include "win32_files.h"

namespace qdbupd::update_archive {

namespace {

constexpr size_t kNumberDigits = 8;
constexpr int kNamesTried = 100;

// The characters of a text constant, its NUL not counted.
template <size_t N>
constexpr size_t Length(const wchar_t (&)[N]) {
  return N - 1;
}

// NSIS's plug-in folder: "ns", a letter, what GetTempFileName adds to a
// prefix (hexadecimal digits, ".tmp"), and at most as long as
// kNsisPluginFolder.
constexpr wchar_t kPluginFolderPrefix[] = L"ns";
constexpr wchar_t kPluginFolderSuffix[] = L".tmp";
constexpr size_t kPluginFolderDigits =
    Length(kNsisPluginFolder) - Length(kPluginFolderPrefix) - 1 - Length(kPluginFolderSuffix);
// NSIS unpacks the plug-in into its folder a moment before it loads it: a
// younger folder may be a live run's still.
constexpr uint64_t kPluginFolderAge = 10;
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
  return IsNumberedName(name, kStoragePrefix, kNumberDigits, kNumberDigits, suffix);
}

// The name NSIS gives its plug-in folder (kPluginFolderPrefix).
bool IsPluginFolderName(const std::wstring& name) {
  const size_t prefix = Length(kPluginFolderPrefix);
  return name.size() > prefix + 1 && name.compare(0, prefix, kPluginFolderPrefix) == 0 &&
         std::iswlower(name[prefix]) &&
         IsNumberedName(name.substr(prefix + 1), L"", 1, kPluginFolderDigits, kPluginFolderSuffix);
}

// Deletes a lock that no run holds, and says whether it is gone: the
// holder's unshared handle refuses the deletion to every other process.
bool DeleteLockUnlessHeld(const std::wstring& lock) {
  return DeleteFileW(lock.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Opens a new lock file, unshared and deleted when its handle closes.
UniqueHandle CreateLock(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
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

bool NameTaken(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
         error == ERROR_ACCESS_DENIED;
}

// A new storage folder below base with its lock held; the folder is empty
// and the lock invalid when none could be made.
struct NewFolder {
  std::wstring folder;
  UniqueHandle lock;
};

NewFolder MakeFolderBelow(const std::wstring& base) {
  // A number that differs between runs started at once; the next one is
  // tried when a name is taken.
  uint32_t number = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < kNamesTried; ++attempt, ++number) {
    wchar_t digits[kNumberDigits + 1];
    std::swprintf(digits, kNumberDigits + 1, L"%08X", number);
    const std::wstring folder = base + L"\\" + kStoragePrefix + digits;
    UniqueHandle lock = CreateLock(folder + kLockSuffix);
    // A name that is taken, or still being deleted (access denied), gives
    // way to the next; any other failure ends the search.
    if (!lock.valid()) {
      if (NameTaken(GetLastError())) continue;
      return {};
    }
    if (CreatePrivateFolder(folder)) return {folder, std::move(lock)};
    if (!NameTaken(GetLastError())) return {};
  }
  return {};
}

// Opens folder itself, not what a link in its place points to, and keeps
// everyone from renaming or deleting it while the handle is open: while it
// is held, a path through it names what it named when it was opened.
// Invalid when folder cannot be opened or is a link.
UniqueHandle HoldFolder(const std::wstring& folder) {
  UniqueHandle handle(CreateFileW(
      folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (handle.valid() && (!GetFileInformationByHandle(handle.get(), &information) ||
                         (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    return UniqueHandle();
  }
  return handle;
}

void RemoveTree(const std::wstring& folder);

// Removes what a held folder holds, as far as it can.
void RemoveContents(const std::wstring& folder) {
  (void)VisitFolder(folder, [&](const WIN32_FIND_DATAW& found) {
    const std::wstring path = folder + L"\\" + found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveTree(path);
    } else {
      DeleteFileW(path.c_str());  // a symbolic link goes, not its target
    }
    return true;
  });
}

// Removes folder and what it holds.  It runs elevated in folders that
// programs of lesser rights can write to, so it never follows a link (a
// junction or a symbolic link): a link is removed itself, and each folder
// is held while it is emptied, so that none can be swapped for a link
// meanwhile.
void RemoveTree(const std::wstring& folder) {
  {
    const UniqueHandle held = HoldFolder(folder);
    if (held.valid()) RemoveContents(folder);
  }
  RemoveDirectoryW(folder.c_str());  // a link in its place goes, not its target
}

// Removes an abandoned storage folder unless its qdbupd.exe still runs (an
// archive killed while its program goes on): a running program's file
// cannot be deleted.
void RemoveStorageFolder(const std::wstring& folder) {
  bool programGone = false;
  {
    const UniqueHandle held = HoldFolder(folder);
    if (!held.valid()) return;
    const std::wstring program = folder + L"\\" + kProgramFile;
    programGone = DeleteFileW(program.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    if (programGone) RemoveContents(folder);
  }
  if (programGone) RemoveDirectoryW(folder.c_str());
}

// Removes an NSIS plug-in folder of a run that has ended: its plug-in can
// be deleted, which a live run's loaded plug-in cannot.  Nothing but the
// plug-in is deleted: the folder itself goes only when that leaves it
// empty (and a link in its place is removed, not followed).
void RemovePluginFolder(const std::wstring& folder) {
  if (DeleteFileW((folder + L"\\" + kPluginFile).c_str())) RemoveDirectoryW(folder.c_str());
}

// True when a file time lies more than seconds before now.
bool OlderThan(const FILETIME& time, uint64_t seconds) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr uint64_t kTicksPerSecond = 10000000;  // of 100 ns
  return ticks(now) > ticks(time) && ticks(now) - ticks(time) > seconds * kTicksPerSecond;
}

}  // namespace

void RemoveAbandonedFolders(const std::wstring& base) {
  const std::wstring folder = Trimmed(base);
  if (folder.empty()) return;
  (void)VisitFolder(folder, [&](const WIN32_FIND_DATAW& found) {
    const std::wstring name = found.cFileName;
    const std::wstring path = folder + L"\\" + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;  // never ours
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (IsStorageName(name, kLockSuffix)) (void)DeleteLockUnlessHeld(path);  // no folder
    } else if (IsStorageName(name, L"")) {
      // Abandoned when no run holds its lock and no program runs from it
      // (an archive killed while its program goes on).
      if (DeleteLockUnlessHeld(path + kLockSuffix)) RemoveStorageFolder(path);
    } else if (IsPluginFolderName(name) && OlderThan(found.ftCreationTime, kPluginFolderAge)) {
      RemovePluginFolder(path);
    }
    return true;
  });
}

bool FitsAnsiPaths(const std::wstring& folder, size_t longestRelative) {
  const std::string ansi = ToAnsi(folder);
  return !folder.empty() && FromAnsi(ansi) == folder &&
         ansi.size() + 1 + longestRelative <= kPathLimit;
}

std::wstring MakeStorageFolder(const std::wstring& temp, const std::wstring& fallback,
                               size_t longestRelative) {
  // The folders to try, each once: the temporary folder may be the
  // fallback already.
  std::vector<std::wstring> bases;
  for (const std::wstring& base : {Trimmed(temp), Trimmed(fallback)}) {
    if (!base.empty() && (bases.empty() || CompareStringOrdinal(base.c_str(), -1, bases[0].c_str(),
                                                                -1, TRUE) != CSTR_EQUAL)) {
      bases.push_back(base);
    }
  }
  for (const std::wstring& base : bases) RemoveAbandonedFolders(base);
  for (const std::wstring& base : bases) {
    NewFolder made = MakeFolderBelow(base);
    if (made.folder.empty()) continue;
    if (FitsAnsiPaths(made.folder, longestRelative)) {
      (void)made.lock.release();  // held until the process ends
      return made.folder;
    }
    RemoveDirectoryW(made.folder.c_str());
  }
  return L"";
}

}  // namespace qdbupd::update_archive
