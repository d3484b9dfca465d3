// The chunk walk over unpacked data, where zlib's checksum no longer
// stands between the fuzzer and the walk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/product_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // Exactly size bytes, so that the sanitizer sees any read past them.
  std::vector<unsigned char> bytes(data, data + size);
  unsigned char empty = 0;
  qdbupd::PartTable parts;
  parts.installedSetupVersion = 1110;
  bool refused = false;
  (void)qdbupd::WalkPackageChunks(bytes.empty() ? &empty : bytes.data(),
                                  static_cast<uint32_t>(size), &parts, &refused);
  return 0;
}
