// The two entry points of the product's setup library, instcore.dll, as
// both sides of the boundary declare them: exported with C linkage and
// undecorated names, five 32-bit arguments, the Windows API calling
// convention on 32-bit Windows.

#ifndef QDBUPD_SETUP_SETUP_ENTRY_POINTS_H_
#define QDBUPD_SETUP_SETUP_ENTRY_POINTS_H_

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define INSTCORE_CALL __stdcall
#else
#define INSTCORE_CALL
#endif

// For the libraries that export the entry points (the 32-bit Windows build
// links them with --kill-at, so that the names carry no "@20").
#if defined(_WIN32)
#define INSTCORE_EXPORT extern "C" __declspec(dllexport)
#else
#define INSTCORE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace qdbupd {

// oemName: the OEM name, or null when the run is not in OEM mode.
// command: "/sfx /sfxstorage FOLDER" for the first entry point, "/sfx" for
// the second.  first and second: 1 and 2.  status: the status word that the
// library writes (a SetupStatus or a Windows error code); it is not reset
// between the two calls.  Returns 0 on success.
using SetupEntryPoint = int32_t(INSTCORE_CALL*)(const char* oemName, const char* command,
                                                int32_t first, int32_t second, uint32_t* status);

constexpr char kUpdatePackagesEntry[] = "instcoreUpdatePackages";
constexpr char kUpdateFilesEntry[] = "instcoreUpdateFilesEx";

// The file names in the installation's setup folder.
constexpr char kSetupLibraryFile[] = "instcore.dll";
constexpr char kSetupLibraryOverride[] = "instcore.ovr";

// What the bridge passes.
constexpr char kStorageCommandPrefix[] = "/sfx /sfxstorage ";
constexpr char kFilesCommand[] = "/sfx";
constexpr int32_t kFirstArgument = 1;
constexpr int32_t kSecondArgument = 2;

// The return value that, with a busy status, says another updater holds
// the installation.
constexpr int32_t kReturnBusy = 5;
// The Windows sharing-violation error, the other busy status.
constexpr uint32_t kStatusSharingViolation = 32;

}  // namespace qdbupd

#endif  // QDBUPD_SETUP_SETUP_ENTRY_POINTS_H_
