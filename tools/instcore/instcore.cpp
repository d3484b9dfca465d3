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
//     already names the offered qdb version; verifies the signature of
//     every database file as the program verifies its own (one that does
//     not verify: returns 1, status 0x2000000B, nothing changed); then
//     copies each database file, in pieces of bounded size and flushed to
//     the disk, into the program folder's "qdb" folder under a temporary
//     name, and gives each old file a second name (a hard link) to put
//     back should the update fail.
//   instcoreUpdateFilesEx(oem, "/sfx", 1, 2, &status)
//     renames each staged file over its target, then rewrites setup.ini
//     (written beside, renamed over) so that part.qdb names the new name and
//     version, and releases the lock.  A failure on the way renames the old
//     files back.
//
// Every file it replaces is whole and on the disk before one rename puts it
// in place, so an update cut off anywhere leaves each file wholly old or
// wholly new, and the next update completes it.  Its memory does not grow
// with the database.  Its failures are status values and leave the
// installation as it was.
//
// The update's files are copied, not moved, even where the storage folder
// lies on the program folder's volume: a moved file would keep the access
// list of the archive's private folder, which shuts out the users and
// services that read the database, and the storage folder stays whole for
// another run.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/join_path.h"
#include "base/setup_status.h"
#include "crash_points.h"
#include "folder_lock.h"
#include "install/installation.h"
#include "install/part_records.h"
#include "instcore_os.h"
#include "package/product_package.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "setup/setup_entry_points.h"
#include "setup_ini.h"
#include "signature/signature_verify.h"

namespace qdbupd::instcore {

namespace fs = std::filesystem;

namespace {

constexpr char kLockFile[] = "instcore.lock";
constexpr char kDatabaseFolder[] = "qdb";
constexpr char kStagedSuffix[] = ".instcore-new";
constexpr char kBackupSuffix[] = ".instcore-old";
// What the entry points return besides kReturnBusy.
constexpr int32_t kReturnSuccess = 0;
constexpr int32_t kReturnFailed = 1;
// The Windows error for a folder that is not there.
constexpr uint32_t kErrorPathNotFound = 3;

// A database file of the update: its new content staged beside the target,
// and a second name of the old target to put back if the update fails.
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
    uint32_t error = platform::kErrorSuccess;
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

// Gives the update up: what it staged goes and the lock is released.
int32_t Fail(uint32_t* status, uint32_t value) {
  pending.Drop();
  *status = value;
  return kReturnFailed;
}

// Copies from to a new file at to, flushed to the disk, in pieces of
// bounded size.  False with *error set, and nothing left at to, on
// failure: kSetupDataInvalid when from cannot be read.
bool CopyFileDurably(const fs::path& from, const fs::path& to, uint32_t* error) {
  bool fromFailed = false;
  *error = platform::CopyFileDurably(from.string(), to.string(), &fromFailed);
  if (fromFailed) *error = kSetupDataInvalid;
  return *error == platform::kErrorSuccess;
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

// The folders that the first call works between.
struct UpdateFolders {
  std::string storage;  // as the program passed it
  fs::path setup;       // the setup folder, this library's own
  fs::path database;    // the program folder's database folder
};

// The folders for command "/sfx /sfxstorage FOLDER".  False with *failure
// set when the command has another form or a folder cannot be found.
bool FindFolders(const char* command, UpdateFolders* folders, uint32_t* failure) {
  const std::string prefix = kStorageCommandPrefix;
  const std::string text = command ? command : "";
  if (text.compare(0, prefix.size(), prefix) != 0) {
    *failure = platform::kErrorInvalidParameter;
    return false;
  }
  folders->storage = text.substr(prefix.size());
  folders->setup = OwnFolder();
  std::error_code error;
  if (folders->storage.empty() || !fs::is_directory(HostPath(folders->storage), error) ||
      folders->setup.empty()) {
    *failure = kErrorPathNotFound;
    return false;
  }
  folders->database = folders->setup.parent_path() / kDatabaseFolder;
  return true;
}

// Reads what the update offers into parts from the package file of the
// installation's edition.  False when there is no installation or package
// file, the package cannot be read, or it offers no database.
bool ReadOfferedParts(const char* oemName, const std::string& storage, PartTable* parts) {
  // The edition (and so the package file) comes from the installation's
  // registry key, the OEM one when the program passed an OEM name.
  RunOptions options;
  if (oemName) options.oemName = oemName;
  InstallInfo info;
  if (!DiscoverInstallation(options, &info, parts) || info.packageFileName.empty()) {
    return false;
  }
  bool refused = false;
  return ReadProductPackage(JoinPath(storage, info.packageFileName), parts, &refused) ==
             platform::kErrorSuccess &&
         parts->qdb.offeredVersion != kNoVersion;
}

// The update's database files, the files of the storage folder's database
// folder, sorted so that they are replaced in a fixed order.  False when
// there are none or the folder cannot be read: an update without database
// files has nothing to install.
bool ListDatabaseFiles(const std::string& storage, std::vector<fs::path>* sources) {
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(HostPath(storage) / kDatabaseFolder, error)) {
    std::error_code kindError;
    if (entry.is_regular_file(kindError)) sources->push_back(entry.path());
  }
  if (error || sources->empty()) return false;
  std::sort(sources->begin(), sources->end());
  return true;
}

// Every database file verifies as the program verifies itself, each kind
// of trailer judged with the key built into the program (and this
// library), before anything is copied: a release with one bad file changes
// nothing.  False with *failure set for the first that does not:
// 0x2000000B, or 8 when memory runs out.
bool VerifyDatabaseFiles(const std::vector<fs::path>& sources, uint32_t* failure) {
  for (const fs::path& source : sources) {
    const SetupStatus status = VerifyFileSignature(source.string(), AnyKind, nullptr);
    if (status != 0) {
      *failure = status == platform::kErrorNotEnoughMemory ? status : kSetupSignatureInvalid;
      return false;
    }
  }
  return true;
}

bool EndsWith(const std::string& name, const char* suffix) {
  const std::string ending = suffix;
  return name.size() > ending.size() &&
         name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

// Removes the staged files and backups that an update cut off before left
// in folder.  Only the holder of the lock calls it, so none of them belongs
// to an update still running.
void RemoveLeftovers(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    if (EndsWith(name, kStagedSuffix) || EndsWith(name, kBackupSuffix)) {
      fs::remove(entry.path(), ignored);
    }
  }
}

// Stages the database file from: its new content beside its target in the
// database folder, and a second name for the old target, if there is one,
// to put back should the update fail.  False with *failure set:
// kSetupDataInvalid when a file cannot be read, the Windows error when one
// cannot be written.
bool StageDatabaseFile(const fs::path& from, const fs::path& database,
                       std::vector<StagedFile>* staged, uint32_t* failure) {
  StagedFile file;
  file.target = database / from.filename();
  file.staged = Beside(file.target, kStagedSuffix);
  std::error_code error;
  if (fs::exists(file.target, error)) {
    if (!fs::is_regular_file(file.target, error)) {
      *failure = kSetupDataInvalid;
      return false;
    }
    file.backup = Beside(file.target, kBackupSuffix);
  }
  // Recorded first, so that a failure removes what was begun.
  staged->push_back(file);
  CrashPoint();
  if (!CopyFileDurably(from, file.staged, failure)) return false;
  CrashPoint();
  // A hard link costs no copy; a volume without them gets a copy.  A
  // backup left by an earlier update goes first: it may be a second name of
  // the target.
  if (!file.backup.empty()) {
    fs::remove(file.backup, error);
    fs::create_hard_link(file.target, file.backup, error);
    if (error && !CopyFileDurably(file.target, file.backup, failure)) return false;
  }
  CrashPoint();
  return true;
}

// The first call: stages the database files beside their targets and keeps
// the lock for the second call, which puts them in place.
int32_t UpdatePackages(const char* oemName, const char* command, uint32_t* status) {
  pending.Drop();
  UpdateFolders folders;
  uint32_t failure = kSetupDataInvalid;
  if (!FindFolders(command, &folders, &failure)) return Fail(status, failure);

  switch (pending.lock.TryLock(folders.setup / kLockFile)) {
    case FolderLock::Result::kLocked:
      break;
    case FolderLock::Result::kBusy:
      *status = kSetupBusy;
      return kReturnBusy;
    case FolderLock::Result::kFailed:
      return Fail(status, kSetupDataInvalid);
  }

  PartTable parts;
  if (!ReadOfferedParts(oemName, folders.storage, &parts)) {
    return Fail(status, kSetupDataInvalid);
  }
  ReadInstalledParts(folders.setup.string(), &parts);
  if (parts.qdb.installedVersion == parts.qdb.offeredVersion) {
    pending.Drop();
    *status = kSetupNothingToDo;
    return kReturnSuccess;
  }
  pending.qdbValue = QdbValue(parts.qdb.offeredName, parts.qdb.offeredVersion);
  if (pending.qdbValue.empty()) return Fail(status, kSetupDataInvalid);
  pending.setupIni = folders.setup / kSetupIniFile;

  std::vector<fs::path> sources;
  if (!ListDatabaseFiles(folders.storage, &sources)) return Fail(status, kErrorPathNotFound);
  if (!VerifyDatabaseFiles(sources, &failure)) return Fail(status, failure);
  // A folder that cannot be made fails the first staged write.
  std::error_code error;
  fs::create_directories(folders.database, error);
  // The database folder holds staged files and backups, the setup folder a
  // new setup.ini.
  RemoveLeftovers(folders.database);
  RemoveLeftovers(folders.setup);
  for (const fs::path& from : sources) {
    if (!StageDatabaseFile(from, folders.database, &pending.files, &failure)) {
      return Fail(status, failure);
    }
  }
  *status = kSetupSuccess;
  return kReturnSuccess;
}

int32_t UpdateFiles(uint32_t* status) {
  if (!pending.lock.held() || pending.qdbValue.empty()) {
    return Fail(status, kSetupDataInvalid);  // no update was staged
  }
  // The new setup.ini is made before any file is replaced.  A setup.ini
  // that exists but cannot be read is not taken for an empty one.
  std::string ini;
  const uint32_t read = platform::ReadFileToString(pending.setupIni.string(), &ini);
  if (read != platform::kErrorSuccess && read != platform::kErrorFileNotFound) {
    return Fail(status, kSetupDataInvalid);
  }
  const fs::path newIni = Beside(pending.setupIni, kStagedSuffix);
  CrashPoint();
  uint32_t error = platform::WriteStringToFileSync(
      newIni.string(),
      WithPartsValue(ini, std::string(kPartKeyPrefix) + PartKindName(kPartQdb), pending.qdbValue));
  if (error != platform::kErrorSuccess) return Fail(status, error);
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
  return kReturnSuccess;
}

// Nothing may leave the library but a status.
template <typename Work>
int32_t Guarded(uint32_t* status, Work work) {
  if (status == nullptr) return kReturnFailed;
  try {
    return work();
  } catch (...) {
    return Fail(status, platform::kErrorNotEnoughMemory);  // or the file system threw
  }
}

}  // namespace

}  // namespace qdbupd::instcore

INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdatePackages(const char* oemName,
                                                             const char* command, int32_t /*first*/,
                                                             int32_t /*second*/, uint32_t* status) {
  using namespace qdbupd::instcore;
  return Guarded(status, [&] { return UpdatePackages(oemName, command, status); });
}

INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdateFilesEx(const char* /*oemName*/,
                                                            const char* /*command*/,
                                                            int32_t /*first*/, int32_t /*second*/,
                                                            uint32_t* status) {
  using namespace qdbupd::instcore;
  return Guarded(status, [&] { return UpdateFiles(status); });
}
