// The update archive's storage folder under the real Win32 calls: which
// folders fit the program's ANSI paths, and which folders of other runs the
// next run removes.

#include "storage_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) { return fs::path(text).wstring(); }

TEST(StorageFolderTest, FitsTheProgramsAnsiPathsUpToTheLastByte) {
  const std::wstring folder = L"C:\\" + std::wstring(197, L'f');  // 200 characters
  EXPECT_TRUE(update_archive::FitsAnsiPaths(folder, 58));         // 200 + 1 + 58 = 259
  EXPECT_FALSE(update_archive::FitsAnsiPaths(folder, 59));
  // No ANSI code page has this character: the program could not name the
  // folder.
  EXPECT_FALSE(update_archive::FitsAnsiPaths(L"C:\\\u4E2D\\Temp", 10));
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
  test_support::WriteFile(temp.File("qdbupdate-0000000A/qdbupd.exe"), "program");
  test_support::WriteFile(temp.File("qdbupdate-0000000A/qdb/main.qdb"), "database");
  test_support::WriteFile(temp.File("qdbupdate-0000000C.lock"), "");
  // A live run's folder, its lock held.
  test_support::WriteFile(temp.File("qdbupdate-0000000B/qdbupd.exe"), "program");
  HeldFile lock(temp.File("qdbupdate-0000000B.lock"));
  ASSERT_TRUE(lock.held());
  // A plug-in folder just made: its run may be about to load the plug-in.
  test_support::WriteFile(temp.File("nsa1b2.tmp/qdbarchive.dll"), "plug-in");
  // A plug-in folder of a run that ended a minute ago.
  test_support::WriteFile(temp.File("nsc1d4.tmp/qdbarchive.dll"), "plug-in");
  ASSERT_TRUE(MadeAMinuteAgo(temp.File("nsc1d4.tmp")));
  // Not ours.
  test_support::WriteFile(temp.File("qdbupdate-notours/file"), "kept");
  test_support::WriteFile(temp.File("nsb1c3.tmp/other.dll"), "kept");

  update_archive::RemoveAbandonedFolders(Wide(temp.path()));

  EXPECT_FALSE(fs::exists(temp.File("qdbupdate-0000000A")));
  EXPECT_FALSE(fs::exists(temp.File("qdbupdate-0000000C.lock")));
  EXPECT_TRUE(fs::exists(temp.File("qdbupdate-0000000B/qdbupd.exe")));
  EXPECT_TRUE(fs::exists(temp.File("qdbupdate-0000000B.lock")));
  EXPECT_TRUE(fs::exists(temp.File("nsa1b2.tmp/qdbarchive.dll")));
  EXPECT_FALSE(fs::exists(temp.File("nsc1d4.tmp")));
  EXPECT_TRUE(fs::exists(temp.File("qdbupdate-notours/file")));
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
