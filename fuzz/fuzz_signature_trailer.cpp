// A signed file's trailer, read from a file as the program reads its own
// executable: the binary form (with the PE walk), then text, then digest.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "signature/signature_trailer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/qdbupd-fuzz-trailer-" + std::to_string(getpid()) + ".bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  unsigned char value[qdbupd::signature_format::kSignatureSize];
  qdbupd::SignatureKind kind;
  uint32_t signedLength = 0;
  if (qdbupd::ReadSignatureTrailer(path, value, &kind, &signedLength) == 0 && signedLength > size) {
    __builtin_trap();  // a trailer outside the file
  }
  return 0;
}
