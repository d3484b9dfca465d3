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
  unsigned char digest[qdbupd::Md5::kDigestSize];
  (void)qdbupd::DigestLines(digest, bytes, static_cast<uint32_t>(text.size()),
                            data[0] == 0xFF ? nullptr : prefix.c_str());
  (void)qdbupd::DigestPrintable(digest, bytes, static_cast<uint32_t>(text.size()));
  return 0;
}
