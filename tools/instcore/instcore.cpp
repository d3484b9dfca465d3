// The reference setup library: a small, real stand-in for the product's
// instcore.dll that updates a test installation for real.
//
// It lives in the installation's setup folder; the program folder is the
// one above.  The update's database files are the files of the folder "qdb"
// of the storage folder; the edition's product package there names the
// offered qdb part.
//
//   instcoreUpdatePackages(oem, "/sfx /sfxstorage FOLDER", 1, 2, &status)
//     takes the lock file instcore.lock of the setup folder (another holder:
//     returns 5, status 0x2000000A); answers 0x20000001 when setup.ini
//     already names the offered qdb version; otherwise copies each database
//     file into the program folder's "qdb" folder under a temporary name.
//   instcoreUpdateFilesEx(oem, "/sfx", 1, 2, &status)
//     renames each staged file over its target, then rewrites setup.ini
//     (written beside, renamed over) so that part.qdb names the new name and
//     version, and releases the lock.
//
// Every file it replaces is whole before it replaces the old one, so an
// update cut off anywhere leaves each file wholly old or wholly new, and
// the next update completes it.  Its failures are status values and leave
// the installation as it was.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "install/installation.h"
#include "install/part_records.h"
#include "instcore_os.h"
#include "package/product_package.h"
#include "run/join_path.h"
#include "run/setup_status.h"
#include "setup/setup_entry_points.h"
#include "setup_ini.h"

namespace qdbupd::instcore {

namespace fs = std::filesystem;

namespace {

constexpr char kLockFile[] = "instcore.lock";
constexpr char kSetupIni[] = "setup.ini";
constexpr char kDatabaseFolder[] = "qdb";
constexpr char kStagedSuffix[] = ".instcore-new";
constexpr int32_t kFailed = 1;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorInvalidParameter = 87;

// An update between the two calls: the lock and the staged files.
struct PendingUpdate {
  FolderLock lock;
  std::vector<std::pair<fs::path, fs::path>> staged;  // temporary, target
  fs::path setupIni;
  std::string qdbValue;  // NAME-VERSION for part.qdb

  // Forgets the update, removing staged files that were not moved.
  void Drop() {
    std::error_code ignored;
    for (const auto& file : staged) fs::remove(file.first, ignored);
    staged.clear();
    qdbValue.clear();
    lock.Unlock();
  }
  ~PendingUpdate() { Drop(); }
};

PendingUpdate pending;

int32_t Fail(uint32_t* status, uint32_t value) {
  pending.Drop();
  *status = value;
  return kFailed;
}

bool ReadWhole(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes bytes beside target under a temporary name; the caller moves it.
bool Stage(const fs::path& target, const std::string& bytes, fs::path* staged,
           uint32_t* error) {
  *staged = target;
  *staged += kStagedSuffix;
  return WriteFileDurably(*staged, bytes, error);
}

int32_t UpdatePackages(const char* oemName, const char* command, uint32_t* status) {
  pending.Drop();
  const std::string prefix = kStorageCommandPrefix;
  const std::string text = command ? command : "";
  if (text.compare(0, prefix.size(), prefix) != 0) {
    return Fail(status, kErrorInvalidParameter);
  }
  const std::string storage = text.substr(prefix.size());
  const fs::path setupFolder = OwnFolder();
  std::error_code error;
  if (storage.empty() || !fs::is_directory(HostPath(storage), error) ||
      setupFolder.empty()) {
    return Fail(status, kErrorPathNotFound);
  }

  switch (pending.lock.TryLock(setupFolder / kLockFile)) {
    case FolderLock::Result::kLocked:
      break;
    case FolderLock::Result::kBusy:
      *status = kSetupBusy;
      return kReturnBusy;
    case FolderLock::Result::kFailed:
      return Fail(status, kSetupDataInvalid);
  }

  // The edition (and so the package file) comes from the installation's
  // registry key, the OEM one when the program passed an OEM name.
  RunOptions options;
  if (oemName) options.oemName = oemName;
  InstallInfo info;
  PartTable parts;
  if (!DiscoverInstallation(options, &info, &parts) || info.packageFileName.empty()) {
    return Fail(status, kSetupDataInvalid);
  }
  bool refused = false;
  if (ReadProductPackage(JoinPath(storage, info.packageFileName), &parts, &refused) != 0 ||
      parts.qdb.offeredVersion == kNoVersion) {
    return Fail(status, kSetupDataInvalid);
  }
  const std::string setupFolderText = setupFolder.string();
  ReadInstalledParts(setupFolderText, &parts);
  if (parts.qdb.installedVersion == parts.qdb.offeredVersion) {
    pending.Drop();
    *status = kSetupSuccessOther;  // nothing to do
    return 0;
  }

  char version[16];
  std::snprintf(version, sizeof version, "%08X",
                static_cast<uint32_t>(parts.qdb.offeredVersion));
  pending.qdbValue = parts.qdb.offeredName + "-" + version;
  pending.setupIni = setupFolder / kSetupIni;

  const fs::path source = HostPath(storage) / kDatabaseFolder;
  const fs::path target = setupFolder.parent_path() / kDatabaseFolder;
  if (fs::is_directory(source, error)) {
    fs::create_directories(target, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
      if (!entry.is_regular_file(error)) continue;
      std::string bytes;
      if (!ReadWhole(entry.path(), &bytes)) return Fail(status, kSetupDataInvalid);
      fs::path staged;
      uint32_t writeError = 0;
      if (!Stage(target / entry.path().filename(), bytes, &staged, &writeError)) {
        return Fail(status, writeError);
      }
      pending.staged.emplace_back(staged, target / entry.path().filename());
    }
    if (error) return Fail(status, kSetupDataInvalid);
  }
  *status = kSetupSuccess;
  return 0;
}

int32_t UpdateFiles(uint32_t* status) {
  if (!pending.lock.held() || pending.qdbValue.empty()) {
    return Fail(status, kSetupDataInvalid);  // no update was staged
  }
  uint32_t error = 0;
  while (!pending.staged.empty()) {
    const auto& file = pending.staged.front();
    if (!MoveOver(file.first, file.second, &error)) return Fail(status, error);
    pending.staged.erase(pending.staged.begin());
  }
  // setup.ini names the new version only once every file is in place.
  std::string ini;
  (void)ReadWhole(pending.setupIni, &ini);
  fs::path staged;
  if (!Stage(pending.setupIni,
             WithPartsValue(ini, std::string("part.") + PartKindName(kPartQdb),
                            pending.qdbValue),
             &staged, &error) ||
      !MoveOver(staged, pending.setupIni, &error)) {
    std::error_code ignored;
    fs::remove(staged, ignored);
    return Fail(status, error);
  }
  pending.Drop();
  *status = kSetupSuccess;
  return 0;
}

// Nothing may leave the library but a status.
template <typename Work>
int32_t Guarded(uint32_t* status, Work work) {
  if (status == nullptr) return kFailed;
  try {
    return work();
  } catch (...) {
    return Fail(status, 8);  // not enough memory, or the file system threw
  }
}

}  // namespace

}  // namespace qdbupd::instcore

INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdatePackages(
    const char* oemName, const char* command, int32_t /*first*/, int32_t /*second*/,
    uint32_t* status) {
  using namespace qdbupd::instcore;
  return Guarded(status, [&] { return UpdatePackages(oemName, command, status); });
}

INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdateFilesEx(
    const char* /*oemName*/, const char* /*command*/, int32_t /*first*/,
    int32_t /*second*/, uint32_t* status) {
  using namespace qdbupd::instcore;
  return Guarded(status, [&] { return UpdateFiles(status); });
}
