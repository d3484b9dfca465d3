#include "streams/byte_stream.h"

namespace qdbupd {

bool ByteStream::Read(void* /*destination*/, uint32_t /*count*/, uint32_t* /*transferred*/) {
  return false;
}

uint32_t ByteStream::Size() { return size; }

uint8_t ByteStream::ReadU8() {
  uint8_t byte = 0;
  (void)Read(&byte, 1, nullptr);
  return byte;
}

uint16_t ByteStream::ReadU16() {
  const uint16_t low = ReadU8();
  const uint16_t high = ReadU8();
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t ByteStream::ReadU32() {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    value |= static_cast<uint32_t>(ReadU8()) << shift;
  }
  return value;
}

}  // namespace qdbupd
