#include "signature/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace qdbupd {
namespace {

using test_support::HexOf;

// The test suite of RFC 1321, appendix A.5.
TEST(Md5Test, RfcTestSuite) {
  const struct {
    const char* input;
    const char* digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) {
    unsigned char digest[Md5::kDigestSize];
    DigestBuffer(digest, c.input, std::string(c.input).size());
    EXPECT_EQ(HexOf(digest, sizeof digest), c.digest) << c.input;
  }
}

// Pieces of any size, across the 64-byte blocks and the padding's edge at
// 56, give the digest of the whole.
TEST(Md5Test, PiecesGiveTheDigestOfTheWhole) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + 3);
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
    unsigned char whole[Md5::kDigestSize];
    DigestBuffer(whole, data.data(), length);
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
      Md5 md5;
      for (size_t at = 0; at < length; at += piece) {
        md5.Update(data.data() + at, length - at < piece ? length - at : piece);
      }
      unsigned char pieces[Md5::kDigestSize];
      md5.Final(pieces);
      EXPECT_EQ(HexOf(pieces, 16), HexOf(whole, 16)) << length << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace qdbupd
