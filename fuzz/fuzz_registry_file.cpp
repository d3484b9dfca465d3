// The registry file of the native build, as "reg export" would write it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qdbupd::platform;
  const RegistryTree tree =
      ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (const RegistryKeyData* key =
          FindRegistryKey(tree, u"Software\\Brantel Software\\Pelnor\\4.0")) {
    (void)FindRegistryValue(*key, u"Pelnor4ProgramFolder");
    (void)FindRegistryValue(*key, u"SetupVersion");
  }
  return 0;
}
