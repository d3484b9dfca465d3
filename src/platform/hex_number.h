// Hexadecimal numbers in text, read by the C library's rules (strtoul and
// strtoll with base 16, in the "C" locale) or as a bare run of digits.
// One reader for the command line, the signature trailers, setup.ini's
// versions, the registry file and the release tools.  Plain code, no OS
// service.

#ifndef QDBUPD_PLATFORM_HEX_NUMBER_H_
#define QDBUPD_PLATFORM_HEX_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ascii.h"

namespace qdbupd {

// The C library's white space in the "C" locale.
constexpr bool IsCSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }

// Reads the run of hexadecimal digits at the start of text into *value,
// which stays UINT64_MAX once it passes 64 bits.  Returns the number of
// digits (0 with *value 0 when text starts with none).
template <typename Char>
size_t ScanHexDigits(std::basic_string_view<Char> text, uint64_t* value) {
  uint64_t number = 0;
  size_t count = 0;
  for (; count < text.size(); ++count) {
    const int digit = HexDigitValue(static_cast<char32_t>(text[count]));
    if (digit < 0) break;
    number = number > (UINT64_MAX >> 4) ? UINT64_MAX : number << 4 | static_cast<uint64_t>(digit);
  }
  *value = number;
  return count;
}

// A number as strtoul and strtoll read one with base 16 from text alone:
// white space, one optional sign, an optional 0x or 0X, then the digits up
// to the first character that is none.  No digits read as 0.
struct CHexNumber {
  bool negative = false;
  uint64_t magnitude = 0;  // UINT64_MAX past 64 bits
};

inline CHexNumber ReadCHexNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsCSpace(static_cast<unsigned char>(text[at]))) ++at;
  CHexNumber number;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    number.negative = text[at] == '-';
    ++at;
  }
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    at += 2;
  }
  (void)ScanHexDigits(text.substr(at), &number.magnitude);
  return number;
}

// strtoul with base 16 and the Windows C library's 32-bit unsigned long:
// past 32 bits the number is 0xFFFFFFFF, and a minus sign negates the 32-bit
// value (so an overflowing negative number gives 1).
inline uint32_t HexToUnsigned32(std::string_view text) {
  const CHexNumber number = ReadCHexNumber(text);
  const uint32_t value =
      number.magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(number.magnitude);
  return number.negative ? 0u - value : value;
}

// strtoll with base 16, its number clamped to the signed 32-bit range.
inline int32_t HexToInt32Clamped(std::string_view text) {
  const CHexNumber number = ReadCHexNumber(text);
  constexpr uint64_t kMagnitudeOfMin = uint64_t{1} << 31;
  if (!number.negative) {
    return number.magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number.magnitude);
  }
  if (number.magnitude >= kMagnitudeOfMin) return INT32_MIN;
  return -static_cast<int32_t>(number.magnitude);
}

}  // namespace qdbupd

#endif  // QDBUPD_PLATFORM_HEX_NUMBER_H_
