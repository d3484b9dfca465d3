// The product package file: a 24-byte header and one zlib stream whose
// unpacked form is a sequence of tagged chunks (docs/package-format.md).
// All integers are little-endian.

#ifndef QDBUPD_PACKAGE_PACKAGE_FORMAT_H_
#define QDBUPD_PACKAGE_PACKAGE_FORMAT_H_

#include <cstdint>

#include "platform/little_endian.h"

namespace qdbupd::package_format {

// Header.
constexpr char kMagic[] = "KZVsetupFPkgFile";  // without its NUL
constexpr uint32_t kMagicSize = sizeof kMagic - 1;
constexpr uint32_t kUnpackedSizeOffset = kMagicSize;             // U
constexpr uint32_t kPackedSizeOffset = kUnpackedSizeOffset + 4;  // P
constexpr uint32_t kHeaderSize = kPackedSizeOffset + 4;          // the payload follows

// Chunks: a four-character tag, a length L and L payload bytes.
constexpr uint32_t kTagSize = 4;
constexpr uint32_t kChunkHeaderSize = kTagSize + 4;

// A tag as ReadU32 reads its four characters in file order.
constexpr uint32_t MakeTag(const char (&text)[kTagSize + 1]) { return LoadLittleEndian32(text); }

// The four characters of a tag, for messages; '?' for one that does not
// print.
struct TagText {
  explicit TagText(uint32_t tag) {
    StoreLittleEndian32(text, tag);
    for (uint32_t i = 0; i < kTagSize; ++i) {
      if (text[i] < 0x20 || text[i] >= 0x7F) text[i] = '?';
    }
  }
  char text[kTagSize + 1] = {};
};

// Top level.
constexpr uint32_t kTagRefused = MakeTag("FORB");  // refused setup builds
constexpr uint32_t kTagPart = MakeTag("PART");     // a nested chunk sequence
// Inside a PART.
constexpr uint32_t kTagName = MakeTag("NAME");
constexpr uint32_t kTagType = MakeTag("TYPE");
constexpr uint32_t kTagVersion = MakeTag("VERS");

// A refused build in FORB and the version in VERS are 32-bit numbers.
constexpr uint32_t kRefusedEntrySize = 4;
constexpr uint32_t kVersionSize = 4;

}  // namespace qdbupd::package_format

#endif  // QDBUPD_PACKAGE_PACKAGE_FORMAT_H_
