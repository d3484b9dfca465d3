// Handing a wanted update to the product's installed setup library.

#ifndef QDBUPD_SETUP_SETUP_LIBRARY_CALL_H_
#define QDBUPD_SETUP_SETUP_LIBRARY_CALL_H_

#include <string>

#include "base/outcome_code.h"
#include "base/run_state.h"

namespace qdbupd {

// Loads instcore.dll from setupFolder (after copying instcore.ovr over it
// when it cannot be loaded), calls instcoreUpdatePackages with the storage
// command and, when that succeeded, instcoreUpdateFilesEx, and releases the
// library.  oemName empty passes a null OEM name.  Returns Updated,
// InstallFailed or UpdaterBusy; leaves in *state the return value and
// status of the last call made (callReturn, callStatus), the error of a
// failed entry-point look-up (lookupError) and whether the first call
// updated the packages (packagesUpdated).  Fields that no step set keep
// their values.
OutcomeCode CallSetupLibrary(const std::string& setupFolder, const std::string& storageFolder,
                             const std::string& oemName, RunState* state);

}  // namespace qdbupd

#endif  // QDBUPD_SETUP_SETUP_LIBRARY_CALL_H_
