// Unicode text in bytes: UTF-8 and UTF-16 decoded, and the byte order mark
// that tells a file's encoding.  One decoder for the POSIX layer's registry
// file, profile reader and code page, the string table compiler and the
// tests' registry fixtures.  Plain code, no OS service.

#ifndef QDBUPD_PLATFORM_UNICODE_TEXT_H_
#define QDBUPD_PLATFORM_UNICODE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qdbupd::platform {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// UTF-8 as UTF-16; each byte that starts no valid sequence (a stray
// continuation or bad lead byte, a sequence cut short or broken, an
// overlong form, a surrogate or a value past U+10FFFF) becomes U+FFFD.
// May throw std::bad_alloc.
std::u16string DecodeUtf8(std::string_view bytes);

// UTF-8 as UTF-16 into *text; false (with *text undefined) at the first
// byte that starts no valid sequence.  May throw std::bad_alloc.
bool DecodeUtf8Strictly(std::string_view bytes, std::u16string* text);

// bytes as UTF-16 code units, two bytes each, in the given order; an odd
// last byte is dropped.  May throw std::bad_alloc.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);

// The byte order mark a text file may start with.
enum class ByteOrderMark { kNone, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

// The mark at the start of bytes, and its length in bytes (0 for none).
ByteOrderMark FindByteOrderMark(std::string_view bytes, size_t* length);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_UNICODE_TEXT_H_
