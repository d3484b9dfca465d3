// The update archive's storage folder under the real Win32 calls: which
// folders fit the program's ANSI paths, and which folders of other runs the
// next run removes.

#include "storage_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "archive_names.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) { return fs::path(text).wstring(); }
std::string Narrow(const std::wstring& text) { return fs::path(text).string(); }

// The names of a run's files, as the archive's parts share them: its
// storage folder with the eight digits given, its lock, its program and
// the plug-in in NSIS's folder named.
std::string Storage(const std::string& digits) {
  return Narrow(update_archive::kStoragePrefix) + digits;
}
std::string Lock(const std::string& digits) {
  return Storage(digits) + Narrow(update_archive::kLockSuffix);
}
std::string Program(const std::string& folder) {
  return folder + "/" + Narrow(update_archive::kProgramFile);
}
std::string Plugin(const std::string& pluginFolder) {
  return pluginFolder + "/" + Narrow(update_archive::kPluginFile);
}

TEST(StorageFolderTest, FitsTheProgramsAnsiPathsUpToTheLastByte) {
  const std::wstring folder = L"C:\\" + std::wstring(197, L'f');  // 200 characters
  const size_t rest = update_archive::kPathLimit - 200 - 1;       // and a backslash
  EXPECT_TRUE(update_archive::FitsAnsiPaths(folder, rest));
  EXPECT_FALSE(update_archive::FitsAnsiPaths(folder, rest + 1));
  // No ANSI code page has this character: the program could not name the
  // folder.
  EXPECT_FALSE(update_archive::FitsAnsiPaths(L"C:\\\u4E2D\\Temp", 10));
  // A letter of the ANSI code page (1252 or 1250 here) that the OEM code
  // page holds as another: the folder is taken as the ANSI calls see it.
  if (GetACP() == 1252 || GetACP() == 1250) {
    EXPECT_TRUE(update_archive::FitsAnsiPaths(L"C:\\Temp\\caf\u00E9", 10));
  }
  EXPECT_FALSE(update_archive::FitsAnsiPaths(L"", 10));
}

// Sets a folder's times a minute back, as if it were made then.
bool MadeAMinuteAgo(const std::string& folder) {
  HANDLE handle = CreateFileW(Wide(folder).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time;
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 60ull * 10000000;  // in 100 ns
  const FILETIME past = {time.LowPart, time.HighPart};
  const bool set = SetFileTime(handle, &past, &past, &past);
  CloseHandle(handle);
  return set;
}

// A file that this test holds open, unshared, as a live run holds its lock.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr)) {}
  ~HeldFile() { CloseHandle(handle_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(StorageFolderTest, TheNextRunRemovesWhatNoLiveRunHolds) {
  test_support::TempDir temp;
  // A killed run's folder (its lock went with it) and a lock left alone.
  test_support::WriteFile(temp.File(Program(Storage("0000000A"))), "program");
  test_support::WriteFile(temp.File(Storage("0000000A") + "/qdb/main.qdb"), "database");
  test_support::WriteFile(temp.File(Lock("0000000C")), "");
  // A live run's folder, its lock held.
  test_support::WriteFile(temp.File(Program(Storage("0000000B"))), "program");
  HeldFile lock(temp.File(Lock("0000000B")));
  ASSERT_TRUE(lock.held());
  // A plug-in folder just made: its run may be about to load the plug-in.
  test_support::WriteFile(temp.File(Plugin("nsa1b2.tmp")), "plug-in");
  // A plug-in folder of a run that ended a minute ago.
  test_support::WriteFile(temp.File(Plugin("nsc1d4.tmp")), "plug-in");
  ASSERT_TRUE(MadeAMinuteAgo(temp.File("nsc1d4.tmp")));
  // Not ours.
  test_support::WriteFile(temp.File(Storage("notours") + "/file"), "kept");
  test_support::WriteFile(temp.File("nsb1c3.tmp/other.dll"), "kept");

  update_archive::RemoveAbandonedFolders(Wide(temp.path()));

  EXPECT_FALSE(fs::exists(temp.File(Storage("0000000A"))));
  EXPECT_FALSE(fs::exists(temp.File(Lock("0000000C"))));
  EXPECT_TRUE(fs::exists(temp.File(Program(Storage("0000000B")))));
  EXPECT_TRUE(fs::exists(temp.File(Lock("0000000B"))));
  EXPECT_TRUE(fs::exists(temp.File(Plugin("nsa1b2.tmp"))));
  EXPECT_FALSE(fs::exists(temp.File("nsc1d4.tmp")));
  EXPECT_TRUE(fs::exists(temp.File(Storage("notours") + "/file")));
  EXPECT_TRUE(fs::exists(temp.File("nsb1c3.tmp/other.dll")));
}

TEST(StorageFolderTest, EachRunGetsAFolderOfItsOwnWithItsLockHeld) {
  test_support::TempDir temp;
  const std::wstring first = update_archive::MakeStorageFolder(Wide(temp.path()), L"", 20);
  const std::wstring second = update_archive::MakeStorageFolder(Wide(temp.path()), L"", 20);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first));
  // This process holds both locks: nobody else can delete them, and the
  // next run's clean-up leaves both folders.
  EXPECT_FALSE(DeleteFileW((first + update_archive::kLockSuffix).c_str()));
  update_archive::RemoveAbandonedFolders(Wide(temp.path()));
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_TRUE(fs::is_directory(second));
}

// Where the first base cannot hold the paths, the fallback serves.
TEST(StorageFolderTest, ALongTemporaryFolderGivesWayToTheFallback) {
  test_support::TempDir temp;
  const std::string longBase = temp.File(std::string(200, 'l'));
  ASSERT_TRUE(fs::create_directories(longBase));
  ASSERT_TRUE(fs::create_directories(temp.File("fallback")));
  const std::wstring folder =
      update_archive::MakeStorageFolder(Wide(longBase), Wide(temp.File("fallback")), 40);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(Wide(temp.File("fallback"))));
  EXPECT_TRUE(fs::is_empty(longBase));  // the folder tried there is gone again
}

}  // namespace
}  // namespace qdbupd
