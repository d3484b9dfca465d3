#include <dlfcn.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/posix/last_error.h"

namespace qdbupd::platform {

namespace {

uint32_t lastError = kErrorSuccess;

}  // namespace

void SetLastErrorCode(uint32_t code) { lastError = code; }

uint32_t LastErrorCode() { return lastError; }

LibraryHandle OpenLibrary(const char* path) {
  if (path == nullptr) {
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  try {
    void* handle = dlopen(ToPosixPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    // Whatever dlopen disliked (missing file, not a library, a missing
    // dependency) is what LoadLibraryEx reports as a module not found.
    if (handle == nullptr) SetLastErrorCode(kErrorModNotFound);
    return static_cast<LibraryHandle>(handle);
  } catch (const std::bad_alloc&) {
    SetLastErrorCode(kErrorNotEnoughMemory);
    return nullptr;
  }
}

void* FindEntryPoint(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) {
    SetLastErrorCode(library == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter);
    return nullptr;
  }
  dlerror();
  void* entry = dlsym(static_cast<void*>(library), name);
  if (entry == nullptr) SetLastErrorCode(kErrorProcNotFound);
  return entry;
}

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(static_cast<void*>(library));
}

}  // namespace qdbupd::platform
