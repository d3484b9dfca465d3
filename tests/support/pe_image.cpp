#include "support/pe_image.h"

namespace qdbupd::test_support {

namespace {

void Put16(std::string* bytes, uint32_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* bytes, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

uint32_t PeImage::SecurityEntryOffset() const { return peOffset + (wideLayout ? 168 : 152); }

std::string PeImage::Headers() const {
  const uint32_t size = peOffset + 176 > kHeaderSize ? peOffset + 176 : kHeaderSize;
  std::string bytes(size, '\0');
  Put16(&bytes, 0, dosMagic);
  Put32(&bytes, 60, peOffset);
  bytes.replace(peOffset, 4, std::string("PE\0\0", 4));
  Put16(&bytes, peOffset + 4, machine);
  Put16(&bytes, peOffset + 20, optionalHeaderSize);
  Put32(&bytes, peOffset + (wideLayout ? 132 : 116), rvaCount);
  return bytes;
}

std::string WithCertificateTable(std::string image, const PeImage& layout) {
  Put32(&image, layout.SecurityEntryOffset(), static_cast<uint32_t>(image.size()));
  return image + std::string("\x30\x82\x01\x00 a certificate table", 24);
}

}  // namespace qdbupd::test_support
