// Little-endian numbers in byte buffers, read and written: package chunks,
// registry DWORDs, string blocks, UTF-16 text, MD5's words and length.
// Plain code, no OS service: the seam, the core and the tools all use it.

#ifndef QDBUPD_PLATFORM_LITTLE_ENDIAN_H_
#define QDBUPD_PLATFORM_LITTLE_ENDIAN_H_

#include <cstdint>

namespace qdbupd {

// The 16-, 32- or 64-bit number whose lowest byte is bytes[0].  Byte is any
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

// Stores the lowest byte of value at bytes[0], the next at bytes[1], ...
// Byte is any of the character types.
template <typename Byte>
constexpr void StoreLittleEndian16(Byte* bytes, uint16_t value) {
  bytes[0] = static_cast<Byte>(value & 0xFF);
  bytes[1] = static_cast<Byte>(value >> 8);
}

template <typename Byte>
constexpr void StoreLittleEndian32(Byte* bytes, uint32_t value) {
  StoreLittleEndian16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  StoreLittleEndian16(bytes + 2, static_cast<uint16_t>(value >> 16));
}

template <typename Byte>
constexpr void StoreLittleEndian64(Byte* bytes, uint64_t value) {
  StoreLittleEndian32(bytes, static_cast<uint32_t>(value & 0xFFFFFFFFu));
  StoreLittleEndian32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

// Appends value to a byte container (std::string, std::vector<unsigned
// char>), lowest byte first.
template <typename Bytes>
void AppendLittleEndian16(Bytes* bytes, uint16_t value) {
  typename Bytes::value_type stored[2] = {};
  StoreLittleEndian16(stored, value);
  bytes->insert(bytes->end(), stored, stored + 2);
}

template <typename Bytes>
void AppendLittleEndian32(Bytes* bytes, uint32_t value) {
  typename Bytes::value_type stored[4] = {};
  StoreLittleEndian32(stored, value);
  bytes->insert(bytes->end(), stored, stored + 4);
}

}  // namespace qdbupd

#endif  // QDBUPD_PLATFORM_LITTLE_ENDIAN_H_
