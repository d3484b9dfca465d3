// A whole product package file: header, zlib stream, chunk walk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/package_format.h"
#include "package/product_package.h"
#include "streams/memory_stream.h"

namespace {

// A header may claim up to 4 GiB for U and P.  The reader takes such blocks
// without touching them (the unit tests measure that), but under the
// sanitizers every such input would cost hundreds of MiB of shadow memory
// and trip the fuzzer's memory limit: those inputs are left to the tests.
constexpr uint32_t kLargestClaim = 256u << 20;

uint32_t HeaderField(const uint8_t* data, size_t size, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && at + i < size; ++i) value |= uint32_t{data[at + i]} << (8 * i);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  if (HeaderField(data, size, qdbupd::package_format::kUnpackedSizeOffset) > kLargestClaim ||
      HeaderField(data, size, qdbupd::package_format::kPackedSizeOffset) > kLargestClaim) {
    return 0;
  }
  // Exactly size bytes, so that the sanitizer sees any read past them.
  std::vector<unsigned char> bytes(data, data + size);
  unsigned char empty = 0;
  qdbupd::MemoryStream stream;
  if (!stream.Open(bytes.empty() ? &empty : bytes.data(), static_cast<uint32_t>(size))) {
    return 0;
  }
  qdbupd::PackageData unpacked;
  uint32_t unpackedSize = 0;
  if (qdbupd::UnpackPackage(&stream, &unpacked, &unpackedSize) != 0) return 0;
  qdbupd::PartTable parts;
  parts.installedSetupVersion = 1110;
  bool refused = false;
  (void)qdbupd::WalkPackageChunks(unpacked.get(), unpackedSize, &parts, &refused);
  return 0;
}
