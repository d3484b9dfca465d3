// MD5 beside OpenSSL's, an outside reference (native builds): every length
// from 0 to 130 bytes, the padding's edges at 55, 56, 63, 64, 119 and 120
// among them, and 1 MiB of random bytes given in uneven pieces.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>

#include "signature/md5.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

using test_support::HexOf;

std::string OpensslMd5(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr), 1);
  return HexOf(digest, length);
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

TEST(Md5OpensslTest, EveryLengthUpTo130) {
  const std::string data = RandomBytes(130, 1321);
  for (size_t length = 0; length <= data.size(); ++length) {
    const std::string part = data.substr(0, length);
    unsigned char digest[Md5::kDigestSize];
    DigestBuffer(digest, part.data(), part.size());
    EXPECT_EQ(HexOf(digest, sizeof digest), OpensslMd5(part)) << length << " bytes";
  }
}

TEST(Md5OpensslTest, OneMebibyteInUnevenPieces) {
  const std::string data = RandomBytes(1u << 20, 20261212);
  std::mt19937 random(7);
  Md5 md5;
  for (size_t at = 0; at < data.size();) {
    const size_t piece = std::min<size_t>(random() % 5000, data.size() - at);
    md5.Update(data.data() + at, piece);
    at += piece;
  }
  unsigned char digest[Md5::kDigestSize];
  md5.Final(digest);
  EXPECT_EQ(HexOf(digest, sizeof digest), OpensslMd5(data));
}

}  // namespace
}  // namespace qdbupd
