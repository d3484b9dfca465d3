// Little-endian numbers in byte buffers: package chunks, registry DWORDs,
// string blocks, UTF-16 text, MD5's words.  Plain code, no OS service: the
// seam and the core both use it.

#ifndef QDBUPD_PLATFORM_LITTLE_ENDIAN_H_
#define QDBUPD_PLATFORM_LITTLE_ENDIAN_H_

#include <cstdint>

namespace qdbupd {

// The 16-bit or 32-bit number whose lowest byte is bytes[0].  Byte is any
// of the character types; constexpr, so that tags can be built from text.
template <typename Byte>
constexpr uint16_t LoadLittleEndian16(const Byte* bytes) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) |
                               static_cast<unsigned char>(bytes[1]) << 8);
}

template <typename Byte>
constexpr uint32_t LoadLittleEndian32(const Byte* bytes) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

inline void StoreLittleEndian32(unsigned char* bytes, uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace qdbupd

#endif  // QDBUPD_PLATFORM_LITTLE_ENDIAN_H_
