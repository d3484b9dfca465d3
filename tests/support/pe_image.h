// Small PE images for the trailer tests: just the headers that the binary
// trailer's search walks, a body, and optionally a certificate table.

#ifndef QDBUPD_TESTS_SUPPORT_PE_IMAGE_H_
#define QDBUPD_TESTS_SUPPORT_PE_IMAGE_H_

#include <cstdint>
#include <string>

namespace qdbupd::test_support {

struct PeImage {
  uint16_t dosMagic = 0x5A4D;  // "MZ"
  uint16_t machine = 0x014C;   // i386
  bool wideLayout = false;     // fields at the PE32+ positions
  uint16_t optionalHeaderSize = 224;
  uint32_t rvaCount = 16;
  uint32_t peOffset = 64;  // where "PE\0\0" stands
  // The headers, as far as the security directory entry, padded to
  // kHeaderSize (or further for a PE header that stands late); the
  // certificate table's offset is written by WithCertificateTable.
  static constexpr uint32_t kHeaderSize = 512;

  // The headers (security directory entry 0).
  std::string Headers() const;
  // Offset of the security directory entry's first field.
  uint32_t SecurityEntryOffset() const;
};

// image with its security directory entry pointing at the end of image,
// followed by a certificate table of some bytes.
std::string WithCertificateTable(std::string image, const PeImage& layout);

}  // namespace qdbupd::test_support

#endif  // QDBUPD_TESTS_SUPPORT_PE_IMAGE_H_
