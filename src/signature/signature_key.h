// The DSA public key that signatures are verified with.

#ifndef QDBUPD_SIGNATURE_SIGNATURE_KEY_H_
#define QDBUPD_SIGNATURE_SIGNATURE_KEY_H_

#include <cstddef>

namespace qdbupd {

// p (1024 bits), q (160 bits), g and y, each most significant byte first.
struct SignatureKey {
  const unsigned char* p;
  size_t pSize;
  const unsigned char* q;
  size_t qSize;
  const unsigned char* g;
  size_t gSize;
  const unsigned char* y;
  size_t ySize;
};

// The signing party's public key, compiled in from the key the build was
// given (src/signature/CMakeLists.txt).
const SignatureKey& BuiltInSignatureKey();

}  // namespace qdbupd

#endif  // QDBUPD_SIGNATURE_SIGNATURE_KEY_H_
