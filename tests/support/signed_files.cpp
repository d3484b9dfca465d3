#include "support/signed_files.h"

#include <gtest/gtest.h>

#include "signature/digests.h"
#include "support/test_files.h"

namespace qdbupd::test_support {

const qdbsign::DsaKey& BuildSigningKey() {
  static const qdbsign::DsaKey key = [] {
    qdbsign::DsaKey read;
    std::string error;
    const std::string bytes = ReadFile(BuildMachinePath(QDBUPD_TEST_SIGNING_KEY));
    if (!qdbsign::ReadKey(bytes, &read, &error)) {
      ADD_FAILURE() << "the build's signing key: " << error;
    }
    return read;
  }();
  return key;
}

std::string Signed(const std::string& bytes, SignatureKind kind) {
  std::string result;
  std::string error;
  if (!qdbsign::SignBytes(bytes, kind, BuildSigningKey(), false, &result, &error)) {
    ADD_FAILURE() << "cannot sign: " << error;
  }
  return result;
}

std::string Md5Of(const std::string& bytes) {
  unsigned char digest[Md5::kDigestSize];
  DigestBuffer(digest, bytes.data(), bytes.size());
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

}  // namespace qdbupd::test_support
