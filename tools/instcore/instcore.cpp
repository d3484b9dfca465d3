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
//     version, and releases the lock.  A failure on the way puts the old
//     files back from copies taken while staging.
//
// Every file it replaces is whole before it replaces the old one, so an
// update cut off anywhere leaves each file wholly old or wholly new, and
// the next update completes it.  Its failures are status values and leave
// the installation as it was.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/join_path.h"
#include "base/setup_status.h"
#include "folder_lock.h"
#include "install/installation.h"
#include "install/part_records.h"
#include "instcore_os.h"
#include "package/product_package.h"
#include "setup/setup_entry_points.h"
#include "setup_ini.h"

namespace qdbupd::instcore {

namespace fs = std::filesystem;

namespace {

constexpr char kLockFile[] = "instcore.lock";
constexpr char kSetupIni[] = "setup.ini";
constexpr char kDatabaseFolder[] = "qdb";
constexpr char kStagedSuffix[] = ".instcore-new";
constexpr char kBackupSuffix[] = ".instcore-old";
constexpr int32_t kFailed = 1;
// For the fault tests: the update is killed at the n-th point of its work.
constexpr char kCrashVariable[] = "QDBUPD_INSTCORE_CRASH_AT";
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorInvalidParameter = 87;

// A point of the update's work where a test may kill it (see
// kCrashVariable): between any two writes or renames.
void CrashPoint() {
  static long remaining = [] {
    const char* value = std::getenv(kCrashVariable);
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  if (remaining > 0 && --remaining == 0) KillThisProcess();
}

// A database file of the update: its new content staged beside the target,
// and a copy of the old target to put back if the update fails.
struct StagedFile {
  fs::path staged;
  fs::path target;
  fs::path backup;  // empty when there was no target
  bool moved = false;
};

// An update between the two calls: the lock and the staged files.
struct PendingUpdate {
  FolderLock lock;
  std::vector<StagedFile> files;
  fs::path setupIni;
  std::string qdbValue;  // NAME-VERSION for part.qdb

  // Puts back the old content of every target already replaced.
  void RollBack() {
    std::error_code ignored;
    uint32_t error = 0;
    for (StagedFile& file : files) {
      if (!file.moved) continue;
      if (file.backup.empty()) {
        fs::remove(file.target, ignored);
      } else {
        (void)MoveOver(file.backup, file.target, &error);
      }
      file.moved = false;
    }
  }
  // Forgets the update, removing what it left beside the targets.
  void Drop() {
    std::error_code ignored;
    for (const StagedFile& file : files) {
      fs::remove(file.staged, ignored);
      if (!file.backup.empty()) fs::remove(file.backup, ignored);
    }
    files.clear();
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

// path with a suffix of ours, beside it.
fs::path Beside(const fs::path& path, const char* suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// The part.qdb value as the program reads it back: the hexadecimal version
// after the first dash, a negative one with its sign.  Empty for a name
// that the value cannot hold.
std::string QdbValue(const std::string& name, int32_t version) {
  if (name.find_first_of(std::string("-\r\n\0", 4)) != std::string::npos) return "";
  const uint32_t bits = static_cast<uint32_t>(version);
  char text[16];
  if (version < 0) {
    std::snprintf(text, sizeof text, "-%X", 0u - bits);
  } else {
    std::snprintf(text, sizeof text, "%08X", bits);
  }
  return name + "-" + text;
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
  ReadInstalledParts(setupFolder.string(), &parts);
  if (parts.qdb.installedVersion == parts.qdb.offeredVersion) {
    pending.Drop();
    *status = kSetupSuccessOther;  // nothing to do
    return 0;
  }
  pending.qdbValue = QdbValue(parts.qdb.offeredName, parts.qdb.offeredVersion);
  if (pending.qdbValue.empty()) return Fail(status, kSetupDataInvalid);
  pending.setupIni = setupFolder / kSetupIni;

  // An update without database files has nothing to install.
  const fs::path source = HostPath(storage) / kDatabaseFolder;
  const fs::path target = setupFolder.parent_path() / kDatabaseFolder;
  std::vector<fs::path> sources;
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    std::error_code kindError;
    if (entry.is_regular_file(kindError)) sources.push_back(entry.path());
  }
  if (error || sources.empty()) return Fail(status, kErrorPathNotFound);
  std::sort(sources.begin(), sources.end());  // replaced in a fixed order

  fs::create_directories(target, error);
  // What an update cut off before left beside the files goes now, under
  // the lock.
  for (const fs::path& folder : {target, setupFolder}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      const auto endsWith = [&](const char* suffix) {
        const std::string ending = suffix;
        return name.size() > ending.size() &&
               name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
      };
      std::error_code ignored;
      if (endsWith(kStagedSuffix) || endsWith(kBackupSuffix)) fs::remove(entry.path(), ignored);
    }
  }
  for (const fs::path& from : sources) {
    StagedFile file;
    file.target = target / from.filename();
    file.staged = Beside(file.target, kStagedSuffix);
    std::string bytes;
    std::string old;
    uint32_t writeError = 0;
    if (!ReadWhole(from, &bytes)) return Fail(status, kSetupDataInvalid);
    if (fs::exists(file.target, error)) {
      if (!fs::is_regular_file(file.target, error)) return Fail(status, kSetupDataInvalid);
      file.backup = Beside(file.target, kBackupSuffix);
      if (!ReadWhole(file.target, &old)) return Fail(status, kSetupDataInvalid);
    }
    // Recorded first, so that a failure removes what was begun.
    pending.files.push_back(file);
    CrashPoint();
    if (!WriteFileDurably(file.staged, bytes, &writeError)) return Fail(status, writeError);
    CrashPoint();
    if (!file.backup.empty() && !WriteFileDurably(file.backup, old, &writeError)) {
      return Fail(status, writeError);
    }
    CrashPoint();
  }
  *status = kSetupSuccess;
  return 0;
}

int32_t UpdateFiles(uint32_t* status) {
  if (!pending.lock.held() || pending.qdbValue.empty()) {
    return Fail(status, kSetupDataInvalid);  // no update was staged
  }
  // The new setup.ini is made before any file is replaced.  A setup.ini
  // that exists but cannot be read is not taken for an empty one.
  std::string ini;
  std::error_code missing;
  if (fs::exists(pending.setupIni, missing) &&
      (!fs::is_regular_file(pending.setupIni, missing) ||
       !ReadWhole(pending.setupIni, &ini))) {
    return Fail(status, kSetupDataInvalid);
  }
  const fs::path newIni = Beside(pending.setupIni, kStagedSuffix);
  uint32_t error = 0;
  CrashPoint();
  if (!WriteFileDurably(newIni,
                        WithPartsValue(ini, std::string("part.") + PartKindName(kPartQdb),
                                       pending.qdbValue),
                        &error)) {
    return Fail(status, error);
  }
  CrashPoint();
  bool replaced = true;
  for (StagedFile& file : pending.files) {
    replaced = MoveOver(file.staged, file.target, &error);
    if (!replaced) break;
    file.moved = true;
    CrashPoint();
  }
  // setup.ini names the new version only once every file is in place.
  replaced = replaced && MoveOver(newIni, pending.setupIni, &error);
  CrashPoint();
  if (!replaced) {
    pending.RollBack();
    std::error_code ignored;
    fs::remove(newIni, ignored);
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
