// Verification of signed files made with the build's key: modes, expected
// values, the text filters, the DSA range checks, and tampering.

#include "signature/signature_verify.h"

#include <gtest/gtest.h>

#include <cryptopp/integer.h>

#include <cstring>
#include <random>
#include <string>

#include "signature/digests.h"
#include "signature/signature_format.h"
#include "signature/signature_trailer.h"
#include "support/signed_files.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

using test_support::Signed;

constexpr SetupStatus kInvalid = kSetupSignatureInvalid;

class VerifyTest : public ::testing::Test {
 protected:
  SetupStatus Verify(const std::string& bytes, uint32_t mode = RequireSigned,
                     const unsigned char* expected = nullptr, const char* prefix = nullptr) {
    test_support::WriteFile(dir_.File("f"), bytes);
    return VerifySignature(dir_.File("f"), expected, mode, prefix);
  }
  test_support::TempDir dir_;
};

TEST_F(VerifyTest, ModesAcceptTheirKinds) {
  const std::string text = "line one\r\nline two\r\n";
  const std::string binary = Signed(text, BinarySigned);
  const std::string textSigned = Signed(text, TextSigned);
  const std::string digest = Signed(text, DigestOnly);
  const struct {
    const std::string& file;
    uint32_t mode;
    SetupStatus status;
  } kCases[] = {
      {binary, RequireSigned, 0},
      {textSigned, RequireSigned, 0},
      {digest, RequireSigned, kInvalid},
      {binary, RequireDigest, kInvalid},
      {textSigned, RequireDigest, kInvalid},
      {digest, RequireDigest, 0},
      {binary, 1, 0},
      {textSigned, 7, 0},
      {digest, 1, 0},
      {text, 1, kInvalid},  // no trailer at all
  };
  for (const auto& c : kCases) EXPECT_EQ(Verify(c.file, c.mode), c.status) << c.mode;
  EXPECT_EQ(VerifySignature(dir_.File("missing"), nullptr, NoCheck, nullptr), 0u);
  EXPECT_EQ(VerifySignature(dir_.File("missing"), nullptr, RequireSigned, nullptr), 2u);
}

TEST_F(VerifyTest, ExpectedValueMustMatch) {
  const std::string binary = Signed("a program", BinarySigned);
  unsigned char value[signature_format::kSignatureSize];
  test_support::WriteFile(dir_.File("f"), binary);
  ASSERT_EQ(ReadSignatureTrailer(dir_.File("f"), value, nullptr, nullptr), 0u);
  EXPECT_EQ(Verify(binary, RequireSigned, value), 0u);
  value[39] ^= 1;
  EXPECT_EQ(Verify(binary, RequireSigned, value), kInvalid);

  const std::string digest = Signed("some text\n", DigestOnly);
  test_support::WriteFile(dir_.File("f"), digest);
  ASSERT_EQ(ReadSignatureTrailer(dir_.File("f"), value, nullptr, nullptr), 0u);
  EXPECT_EQ(Verify(digest, RequireDigest, value), 0u);
  value[15] ^= 1;
  EXPECT_EQ(Verify(digest, RequireDigest, value), kInvalid);
}

// Text signatures cover the bytes 0x20 to 0x7F only.
TEST_F(VerifyTest, TextSignatureIgnoresAllButPrintableBytes) {
  const std::string text = "alpha beta\r\ngamma\r\n";
  const std::string signedText = Signed(text, TextSigned);
  const size_t trailer = signedText.size() - text.size();
  const auto edited = [&](const std::string& body) {
    return body + signedText.substr(text.size(), trailer);
  };
  EXPECT_EQ(Verify(edited("alpha beta\ngamma\n")), 0u);
  EXPECT_EQ(Verify(edited("alpha\t beta\r\n\r\ngam\x01ma\xC3\xA9\r\n")), 0u);
  EXPECT_EQ(Verify(edited("alpha  beta\r\ngamma\r\n")), kInvalid);
  EXPECT_EQ(Verify(edited("alphabeta\r\ngamma\r\n")), kInvalid);
  // A hex pair that starts with no hex digit decodes to 0 without complaint,
  // so the damage goes to the first byte of the signature that is not 0.
  std::string damaged = signedText;
  size_t pair = text.size() + signature_format::kMarkerSize;
  while (damaged.compare(pair, 2, "00") == 0) pair += 2;
  damaged[pair] = 'z';
  EXPECT_EQ(Verify(damaged), kInvalid);
}

TEST(DigestLinesTest, LinesAfterTheirFirstByteMinusThePrefixedOnes) {
  const auto digestOf = [](const std::string& data, const char* prefix) {
    unsigned char digest[Md5::kDigestSize];
    EXPECT_EQ(DigestLines(digest, reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<uint32_t>(data.size()), prefix),
              0u);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
  };
  const struct {
    std::string data;
    const char* prefix;
    std::string digested;
  } kCases[] = {
      {"ab\r\n#c\r\nde", "#", "bde"},
      {"ab\n#c\nde", "#", "bce"},
      {"ab\r\n#c\r\nde", nullptr, "ab#cde"},  // no prefix: printable bytes
      {"ab\x80\t\r\n#c", nullptr, "ab#c"},
      {"ab\r\n#c\r\nde", "", ""},        // an empty prefix drops all
      {"\r\n#x\r\n##y\r\n", "##", "x"},  // compared after the first byte
      {"a#b", "#b", ""},
      {"a#", "##", "#"},     // past the end never matches,
      {"ab#", "#bb", "b#"},  // so the line is copied
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(digestOf(c.data, c.prefix), test_support::Md5Of(c.digested))
        << c.data << " / " << (c.prefix ? c.prefix : "(none)");
  }
}

// The plain rule of the text forms: the bytes from 0x20 to 0x7F count.
std::string PrintableBytes(const std::string& data) {
  std::string kept;
  for (unsigned char c : data) {
    if (c >= 0x20 && c <= 0x7F) kept += static_cast<char>(c);
  }
  return kept;
}

// DigestPrintable against the plain byte-by-byte rule.
void ExpectSameAsKeepingEachPrintableByte(const std::string& data, const std::string& label) {
  unsigned char got[Md5::kDigestSize];
  ASSERT_EQ(DigestPrintable(got, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<uint32_t>(data.size())),
            0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), sizeof got),
            test_support::Md5Of(PrintableBytes(data)))
      << label;
}

// The filter works sixteen (or eight) bytes at a time into a 512-byte
// working buffer: text with few and many other bytes, lines of every short
// length, the edges of its steps and of its working buffer.
TEST(DigestPrintableTest, SameAsKeepingEachPrintableByte) {
  // Lengths at the edges of the steps and of the working buffer, with a
  // dropped byte at each edge.
  for (uint32_t length : {0u, 7u, 8u, 9u, 15u, 16u, 17u, 511u, 512u, 513u, 1025u, 65537u}) {
    std::string data(length, 'x');
    for (uint32_t edge : {7u, 8u, 15u, 16u, 511u, 512u, 1023u, 1024u}) {
      if (edge < length) data[edge] = '\n';
    }
    ExpectSameAsKeepingEachPrintableByte(data, "length " + std::to_string(length));
  }
  std::string lines;
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (int width = 0; width <= 40; ++width) {
      lines += std::string(width, static_cast<char>('a' + width % 26)) + "\r\n";
    }
    lines += std::string(17, '\t') + "end";
  }
  for (size_t skip = 0; skip < 16; ++skip) {
    ExpectSameAsKeepingEachPrintableByte(lines.substr(skip), "lines from " + std::to_string(skip));
  }
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const uint32_t length = round < 20 ? random() % 300 : 60000 + random() % 140000;
    const unsigned every = 1 + random() % 100;  // one other byte in about every
    std::string data(length, '\0');
    for (char& c : data) {
      c = static_cast<char>(random() % every == 0 ? random() : 0x20 + random() % 0x60);
    }
    ExpectSameAsKeepingEachPrintableByte(data, "round " + std::to_string(round));
  }
}

TEST_F(VerifyTest, DigestOnlyFileWithAPrefix) {
  const std::string text = "x# comment\r\nvalue=1\r\n";
  // The signer digests printable bytes; with the prefix "# " the verifier
  // leaves the comment line out, so the same file verifies only without it.
  const std::string digest = Signed(text, DigestOnly);
  EXPECT_EQ(Verify(digest, RequireDigest), 0u);
  EXPECT_EQ(Verify(digest, RequireDigest, nullptr, "# "), kInvalid);
}

TEST(VerifyDsaTest, RangeOfRAndS) {
  const SignatureKey& key = BuiltInSignatureKey();
  const unsigned char digest[Md5::kDigestSize] = {1, 2, 3};
  unsigned char q[20];
  ASSERT_EQ(key.qSize, sizeof q);
  std::memcpy(q, key.q, sizeof q);
  unsigned char one[20] = {};
  one[19] = 1;
  const unsigned char zero[20] = {};
  const auto signature = [](const unsigned char* r, const unsigned char* s) {
    std::string bytes(reinterpret_cast<const char*>(r), 20);
    return bytes + std::string(reinterpret_cast<const char*>(s), 20);
  };
  const struct {
    const char* name;
    std::string value;
  } kCases[] = {
      {"r = 0", signature(zero, one)},
      {"s = 0", signature(one, zero)},
      {"r = q", signature(q, one)},
      {"s = q", signature(one, q)},
      {"in range, wrong", signature(one, one)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(VerifyDsa(digest, reinterpret_cast<const unsigned char*>(c.value.data()), 40),
              kInvalid)
        << c.name;
  }
  EXPECT_EQ(VerifyDsa(digest, one, 39), kInvalid);
}

// A binary trailer at offset 0 covers nothing; the range of its end 0 is
// the whole file, the trailer included, so it cannot verify.
TEST_F(VerifyTest, BinaryTrailerAtTheStartDoesNotVerify) {
  // A true signature of the empty signed part, as a trailer by itself.
  unsigned char digest[Md5::kDigestSize];
  DigestBuffer(digest, "", 0);
  unsigned char signature[signature_format::kSignatureSize];
  std::string error;
  ASSERT_TRUE(qdbsign::SignDigest(test_support::BuildSigningKey(), digest, signature, &error))
      << error;
  const std::string trailer = qdbsign::BinaryTrailer(signature);
  EXPECT_EQ(Verify(trailer), kInvalid);
}

TEST_F(VerifyTest, FileRangeDigests) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i % 253);
  test_support::WriteFile(dir_.File("f"), data);
  const struct {
    int32_t start, end;
    SetupStatus status;
    size_t from, to;
  } kCases[] = {
      {0, 5000, 0, 0, 5000},
      {0, 0, 0, 0, 5000},
      {100, -100, 0, 100, 4900},
      {2048, 4096, 0, 2048, 4096},
      {7, 7, 0, 7, 7},
      {-1, 10, 0x20000011, 0, 0},
      {10, 5, 0x20000011, 0, 0},
      {0, 5001, 0x20000011, 0, 0},
      {0, -5001, 0x20000011, 0, 0},
  };
  for (const auto& c : kCases) {
    unsigned char digest[Md5::kDigestSize];
    std::memset(digest, 0x55, sizeof digest);
    EXPECT_EQ(DigestFileRange(digest, dir_.File("f"), c.start, c.end), c.status)
        << c.start << " " << c.end;
    const std::string got(reinterpret_cast<char*>(digest), sizeof digest);
    EXPECT_EQ(got, c.status == 0 ? test_support::Md5Of(data.substr(c.from, c.to - c.from))
                                 : std::string(16, '\0'))
        << c.start << " " << c.end;
  }
  unsigned char digest[Md5::kDigestSize];
  EXPECT_EQ(DigestFileRange(digest, dir_.File("missing"), 0, 0), 2u);
}

// Seeded damage to a signed file never verifies: a flipped bit of the
// signed part, of r or of s, a cut at any point, bytes after the trailer.
TEST_F(VerifyTest, TamperingNeverVerifies) {
  std::string program(3000, '\0');
  std::mt19937 random(20261212);
  for (char& c : program) c = static_cast<char>(random());
  const std::string good = Signed(program, BinarySigned);
  ASSERT_EQ(Verify(good), 0u);
  const std::string text = Signed("key=value\r\nother=thing\r\n", TextSigned);
  ASSERT_EQ(Verify(text), 0u);
  for (int round = 0; round < 2000; ++round) {
    const bool binary = round % 4 != 3;
    std::string bytes = binary ? good : text;
    switch (round % 5) {
      case 0:
      case 1:
      case 2: {  // one bit anywhere but the markers
        const size_t signedPart = binary ? program.size() + 40 : bytes.size();
        const size_t at = random() % signedPart;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
        break;
      }
      case 3:
        bytes.resize(random() % bytes.size());
        break;
      default:
        bytes += std::string(1 + random() % 200, static_cast<char>(random()));
        break;
    }
    if (!binary && bytes == text) continue;
    const SetupStatus status = Verify(bytes);
    // A text file may only change where its signature does not look: in
    // bytes other than 0x20 to 0x7F, or after the trailer.
    if (!binary && status == 0) {
      uint32_t signedLength = 0;
      ASSERT_EQ(ReadSignatureTrailer(dir_.File("f"), nullptr, nullptr, &signedLength), 0u);
      const size_t textSigned = text.size() - signature_format::kTextTrailerSize - 2;  // and CR LF
      EXPECT_EQ(PrintableBytes(bytes.substr(0, signedLength)),
                PrintableBytes(text.substr(0, textSigned)))
          << round;
      continue;
    }
    EXPECT_NE(status, 0u) << round;
  }
}

}  // namespace
}  // namespace qdbupd
