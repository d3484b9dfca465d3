#include "setup/setup_library_call.h"

#include <cstring>

#include "base/join_path.h"
#include "base/setup_status.h"
#include "platform/platform.h"
#include "setup/setup_entry_points.h"

namespace qdbupd {

namespace {

// The loaded library, released once on every path out.
class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  ~LoadedLibrary() { platform::CloseLibrary(handle_); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Load(const std::string& path) {
    handle_ = platform::OpenLibrary(path.c_str());
    return handle_ != nullptr;
  }
  // The entry point name, or null with *error set to the look-up's error.
  SetupEntryPoint Find(const char* name, uint32_t* error) const {
    void* address = platform::FindEntryPoint(handle_, name);
    if (address == nullptr) {
      *error = platform::LastErrorCode();
      return nullptr;
    }
    // The seam hands addresses over as plain pointers.
    SetupEntryPoint entry = nullptr;
    static_assert(sizeof entry == sizeof address);
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
  }

 private:
  platform::LibraryHandle handle_ = nullptr;
};

bool IsBusy(const RunState& state) {
  return state.callReturn == kReturnBusy &&
         (state.callStatus == kSetupBusy || state.callStatus == kStatusSharingViolation);
}

}  // namespace

OutcomeCode CallSetupLibrary(const std::string& setupFolder, const std::string& storageFolder,
                             const std::string& oemName, RunState* state) {
  LoadedLibrary library;
  const std::string libraryPath = JoinPath(setupFolder, kSetupLibraryFile);
  if (!library.Load(libraryPath)) {
    // The product ships a spare copy for a library that cannot be loaded;
    // a failed copy shows in the second load.
    const std::string spare = JoinPath(setupFolder, kSetupLibraryOverride);
    (void)platform::CopyFileOver(spare.c_str(), libraryPath.c_str());
    if (!library.Load(libraryPath)) return InstallFailed;
  }

  // Both entry points are found before either is called.
  const SetupEntryPoint updatePackages = library.Find(kUpdatePackagesEntry, &state->lookupError);
  if (updatePackages == nullptr) return InstallFailed;
  const SetupEntryPoint updateFiles = library.Find(kUpdateFilesEntry, &state->lookupError);
  if (updateFiles == nullptr) return InstallFailed;

  const char* oem = oemName.empty() ? nullptr : oemName.c_str();
  const std::string command = kStorageCommandPrefix + storageFolder;
  OutcomeCode result;
  state->callReturn =
      updatePackages(oem, command.c_str(), kFirstArgument, kSecondArgument, &state->callStatus);
  if (state->callReturn == 0 && state->callStatus == kSetupSuccess) {
    state->packagesUpdated = true;
    // The same status word: the second call finds what the first left.
    state->callReturn =
        updateFiles(oem, kFilesCommand, kFirstArgument, kSecondArgument, &state->callStatus);
    result = state->callReturn == 0 &&
                     (state->callStatus == kSetupSuccess || state->callStatus == kSetupNothingToDo)
                 ? Updated
                 : InstallFailed;
  } else {
    // Nothing to do counts as done; the report tells it apart.
    result = state->callStatus == kSetupNothingToDo ? Updated : InstallFailed;
  }

  if (IsBusy(*state)) result = UpdaterBusy;
  // A second call that failed after the packages were updated leaves a
  // half-done update, busy or not.
  if (state->packagesUpdated && state->callReturn != 0) result = InstallFailed;
  return result;
}

}  // namespace qdbupd
