// setup.ini through the private-profile reader: the file is the input, the
// first byte chooses the buffer size, so that cut values are read too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

std::string ScratchFile() {
  return "/tmp/qdbupd-fuzz-profile-" + std::to_string(getpid()) + ".ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  char value[512];
  const uint32_t capacity = 1 + data[0] % sizeof value;
  for (const char* key : {"part.qdb", "part.setup", "PART.PROGRAM", "part.news"}) {
    qdbupd::platform::ReadProfileString("Parts", key, "", value, capacity, path.c_str());
  }
  return 0;
}
