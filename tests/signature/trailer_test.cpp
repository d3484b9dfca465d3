// Finding the three trailers, the binary one also in PE images that the
// test builds, with one change per case.

#include "signature/signature_trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "signature/signature_format.h"
#include "support/pe_image.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

using test_support::PeImage;

const std::string kSignature = [] {
  std::string value;
  for (int i = 0; i < 40; ++i) value += static_cast<char>(0xA0 + i);
  return value;
}();
const std::string kBinary = kSignature + "KZVSignd";
std::string Hex(const std::string& bytes) {
  return test_support::HexOf(bytes.data(), bytes.size());
}
const std::string kText = "KZVSignA" + Hex(kSignature) + "KZVSignA";
const std::string kDigest = "KZV_MD5a" + Hex(kSignature.substr(0, 16)) + "KZV_MD5a";

struct Read {
  SetupStatus status;
  SignatureKind kind;
  uint32_t signedLength;
  std::string value;
};

Read ReadBytes(const std::string& bytes) {
  test_support::TempDir dir;
  test_support::WriteFile(dir.File("f"), bytes);
  Read read{0, TextSigned, 0xEEEEEEEEu, std::string(40, '\xEE')};
  read.status =
      ReadSignatureTrailer(dir.File("f"), reinterpret_cast<unsigned char*>(read.value.data()),
                           &read.kind, &read.signedLength);
  return read;
}

constexpr SetupStatus kNone = kSetupSignatureInvalid;

TEST(SignatureTrailerTest, FormsAndWhereTheyAreFound) {
  const std::string body(300, 'b');
  const PeImage pe;
  const std::string peBody = pe.Headers() + body;
  PeImage wide;
  wide.machine = 0x8664;
  PeImage wideAt32;  // Machine 0x8664, fields where a 32-bit header has them
  wideAt32.machine = 0x8664;
  PeImage fourEntries;
  fourEntries.rvaCount = 4;
  PeImage threeEntries;
  threeEntries.rvaCount = 3;
  PeImage shortOptional;
  shortOptional.optionalHeaderSize = 95;
  PeImage swapped;
  swapped.dosMagic = 0x4D5A;
  PeImage alpha;  // Machine 0x0200 also reads the 64-bit positions
  alpha.machine = 0x0200;
  alpha.wideLayout = true;
  // A file cut inside the security entry's field: had the missing bytes
  // been read as zeros, the two that are there (348) would point at the
  // end of a binary trailer at 300.
  PeImage late;
  late.peOffset = 400;
  std::string cut = late.Headers();
  cut.replace(300, 48, kBinary);
  cut[late.SecurityEntryOffset()] = static_cast<char>(348 & 0xFF);
  cut[late.SecurityEntryOffset() + 1] = static_cast<char>(348 >> 8);
  cut.resize(late.SecurityEntryOffset() + 2);
  wide.wideLayout = true;
  const auto cert = [](const std::string& image, const PeImage& layout) {
    return test_support::WithCertificateTable(image, layout);
  };
  const struct {
    const char* name;
    std::string file;
    SetupStatus status;
    SignatureKind kind;
    uint32_t signedLength;
  } kCases[] = {
      {"48 bytes: binary at 0", kBinary, 0, BinarySigned, 0},
      {"47 bytes", kBinary.substr(1), kNone, TextSigned, 0},
      {"binary at the end", body + kBinary, 0, BinarySigned, 300},
      {"binary before a certificate table", cert(peBody + kBinary, pe), 0, BinarySigned,
       PeImage::kHeaderSize + 300},
      {"7 zero bytes before the table", cert(peBody + kBinary + std::string(7, '\0'), pe), 0,
       BinarySigned, PeImage::kHeaderSize + 300},
      {"8 zero bytes before the table", cert(peBody + kBinary + std::string(8, '\0'), pe), kNone,
       TextSigned, 0},
      {"8 zero bytes, a text trailer before: text",
       cert(peBody + kText + "\r\n" + std::string(8, '\0'), pe), 0, TextSigned,
       PeImage::kHeaderSize + 300},
      {"no table, no marker at the end", peBody + kBinary + "x", kNone, TextSigned, 0},
      {"64-bit layout", cert(wide.Headers() + body + kBinary, wide), 0, BinarySigned,
       PeImage::kHeaderSize + 300},
      {"Machine 0x8664 with a 32-bit header", cert(wideAt32.Headers() + body + kBinary, wideAt32),
       kNone, TextSigned, 0},
      {"4 directory entries", cert(fourEntries.Headers() + body + kBinary, fourEntries), 0,
       BinarySigned, PeImage::kHeaderSize + 300},
      {"3 directory entries", cert(threeEntries.Headers() + body + kBinary, threeEntries), kNone,
       TextSigned, 0},
      {"optional header of 95 bytes", cert(shortOptional.Headers() + body + kBinary, shortOptional),
       kNone, TextSigned, 0},
      {"ZM", cert(swapped.Headers() + body + kBinary, swapped), 0, BinarySigned,
       PeImage::kHeaderSize + 300},
      {"Machine 0x0200", cert(alpha.Headers() + body + kBinary, alpha), 0, BinarySigned,
       PeImage::kHeaderSize + 300},
      {"a non-zero byte among the padding",
       cert(peBody + kBinary + std::string("\0\0\x01\0\0", 5), pe), kNone, TextSigned, 0},
      {"cut inside the certificate table's offset", cut, kNone, TextSigned, 0},
      {"text, then 99 bytes", body + kText + std::string(99, '\n'), 0, TextSigned, 300},
      {"text, then 100 bytes", body + kText + std::string(100, '\n'), kNone, TextSigned, 0},
      {"text at the file's start", kText + "\r\n", 0, TextSigned, 0},
      {"the last text marker has no opening one", body + kText + std::string(50, 'x') + "KZVSignA",
       kNone, TextSigned, 0},
      {"binary and text: binary", body + kText + kBinary, 0, BinarySigned, 396},
      {"digest, then a line break", body + kDigest + "\n", 0, DigestOnly, 300},
      {"digest at the end", body + kDigest, 0, DigestOnly, 300},
      {"digest cut short", body + kDigest.substr(1), kNone, TextSigned, 0},
      {"nothing", body, kNone, TextSigned, 0},
      {"empty file", "", kNone, TextSigned, 0},
  };
  for (const auto& c : kCases) {
    const Read read = ReadBytes(c.file);
    EXPECT_EQ(read.status, c.status) << c.name;
    if (c.status != 0) {
      // Nothing is written on failure.
      EXPECT_EQ(read.signedLength, 0xEEEEEEEEu) << c.name;
      EXPECT_EQ(read.value, std::string(40, '\xEE')) << c.name;
      continue;
    }
    EXPECT_EQ(read.kind, c.kind) << c.name;
    EXPECT_EQ(read.signedLength, c.signedLength) << c.name;
    if (c.kind == DigestOnly) {
      EXPECT_EQ(read.value, kSignature.substr(0, 16) + std::string(24, '\xEE')) << c.name;
    } else {
      EXPECT_EQ(read.value, kSignature) << c.name;
    }
  }
}

TEST(SignatureTrailerTest, MissingFileGivesItsOpenError) {
  test_support::TempDir dir;
  uint32_t length = 7;
  EXPECT_EQ(ReadSignatureTrailer(dir.File("missing"), nullptr, nullptr, &length), 2u);
  EXPECT_EQ(length, 7u);
}

TEST(SignatureTrailerTest, HexPairsReadAsStrtoulReadsThem) {
  const struct {
    const char* pair;
    unsigned char value;
  } kCases[] = {
      {"ab", 0xAB}, {"AB", 0xAB}, {"0f", 0x0F}, {"g1", 0},   {"1g", 1}, {"zz", 0},
      {" 5", 5},    {"\t5", 5},   {"-1", 0xFF}, {"+f", 0xF}, {"0x", 0}, {"- ", 0},
  };
  for (const auto& c : kCases) {
    unsigned char out = 0x55;
    DecodeHex(&out, 1, c.pair);
    EXPECT_EQ(out, c.value) << c.pair;
  }
}

// Damaged and random files end in a result, never a crash, and a found
// trailer always lies inside the file.
TEST(SignatureTrailerTest, RandomDamageNeverCrashes) {
  const PeImage pe;
  const std::string seed =
      test_support::WithCertificateTable(pe.Headers() + std::string(100, 'b') + kBinary, pe);
  std::mt19937 random(20261212);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    for (int e = 0; e < 4; ++e) {
      const size_t at = random() % bytes.size();
      if (random() % 3 == 0) {
        bytes.resize(at + 1);
      } else {
        bytes[at] = static_cast<char>(random());
      }
    }
    const Read read = ReadBytes(bytes);
    EXPECT_TRUE(read.status == 0 || read.status == kNone);
    if (read.status == 0) {
      EXPECT_LE(read.signedLength, bytes.size());
    }
  }
}

}  // namespace
}  // namespace qdbupd
