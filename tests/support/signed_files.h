// Files signed with the build's signing key, for tests of what verifies.

#ifndef QDBUPD_TESTS_SUPPORT_SIGNED_FILES_H_
#define QDBUPD_TESTS_SUPPORT_SIGNED_FILES_H_

#include <string>

#include "signature/signature_trailer.h"
#include "signing.h"

namespace qdbupd::test_support {

// The key the build signs with (and whose public part qdbupd holds).
const qdbsign::DsaKey& BuildSigningKey();

// bytes with a trailer of kind made with the build's key; fails the current
// test when it cannot be made.
std::string Signed(const std::string& bytes, SignatureKind kind = BinarySigned);

// The 16-byte MD5 digest of bytes.
std::string Md5Of(const std::string& bytes);

}  // namespace qdbupd::test_support

#endif  // QDBUPD_TESTS_SUPPORT_SIGNED_FILES_H_
