#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/errno_to_win_error.h"
#include "platform/languages.h"
#include "platform/platform.h"
#include "platform/posix/last_error.h"
#include "platform/whole_file.h"

namespace qdbupd::platform {

uint32_t OwnModuleFileName(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  try {
    // readlink does not say how long the name is: grow until it fits.
    std::vector<char> name(256);
    for (;;) {
      ssize_t length = readlink("/proc/self/exe", name.data(), name.size());
      if (length < 0) {
        SetLastErrorCode(ErrnoToWinError(errno));
        return 0;
      }
      if (static_cast<size_t>(length) < name.size()) {
        name.resize(static_cast<size_t>(length));
        break;
      }
      if (name.size() >= (1u << 20)) return 0;
      name.resize(name.size() * 2);
    }
    if (name.size() >= size) {
      // Windows cuts the name, ends it with a NUL and answers the size.
      std::memcpy(buffer, name.data(), size - 1);
      buffer[size - 1] = '\0';
      SetLastErrorCode(kErrorInsufficientBuffer);
      return size;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    return static_cast<uint32_t>(name.size());
  } catch (const std::bad_alloc&) {
    SetLastErrorCode(kErrorNotEnoughMemory);
    return 0;
  }
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

uint16_t UserDefaultLanguage() {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return kLanguageIdEnglishUs;
  const size_t prefixLength = std::strcspn(locale, "_.@");
  for (const KnownLanguage& entry : kKnownLanguages) {
    if (entry.locale != nullptr && prefixLength == 2 &&
        std::strncmp(locale, entry.locale, 2) == 0) {
      return entry.id;
    }
  }
  return kLanguageIdEnglishUs;
}

}  // namespace qdbupd::platform
