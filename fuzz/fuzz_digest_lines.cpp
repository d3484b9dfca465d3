// The line filter of digest-only files with a fuzzed prefix: the first
// byte gives the prefix's length (0xFF: no prefix), the prefix follows,
// then the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "signature/digests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  const size_t prefixLength = data[0] == 0xFF ? 0 : data[0] % 16;
  if (1 + prefixLength > size) return 0;
  const std::string prefix(reinterpret_cast<const char*>(data + 1), prefixLength);
  std::vector<unsigned char> text(data + 1 + prefixLength, data + size);
  unsigned char empty = 0;
  const unsigned char* bytes = text.empty() ? &empty : text.data();
  const uint32_t length = static_cast<uint32_t>(text.size());
  unsigned char digest[qdbupd::Md5::kDigestSize];
  (void)qdbupd::DigestLines(digest, bytes, length, data[0] == 0xFF ? nullptr : prefix.c_str());
  // The printable filter against the plain byte-by-byte rule.
  unsigned char printable[qdbupd::Md5::kDigestSize];
  unsigned char reference[qdbupd::Md5::kDigestSize];
  if (qdbupd::DigestPrintable(printable, bytes, length) != 0) return 0;
  std::string kept;
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7F) kept += static_cast<char>(c);
  }
  qdbupd::DigestBuffer(reference, kept.data(), kept.size());
  if (std::memcmp(printable, reference, sizeof printable) != 0) __builtin_trap();
  return 0;
}
