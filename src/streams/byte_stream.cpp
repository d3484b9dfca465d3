#include "streams/byte_stream.h"

#include "platform/little_endian.h"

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

// Byte by byte: a byte that cannot be read counts as 0, whatever a stream
// does with a read cut short.
uint16_t ByteStream::ReadU16() {
  const uint8_t bytes[2] = {ReadU8(), ReadU8()};
  return LoadLittleEndian16(bytes);
}

uint32_t ByteStream::ReadU32() {
  const uint8_t bytes[4] = {ReadU8(), ReadU8(), ReadU8(), ReadU8()};
  return LoadLittleEndian32(bytes);
}

}  // namespace qdbupd
