// Writes product package files: the chunks, and the header with the zlib
// stream.  qdbpack builds release packages with it and the tests build
// their fixtures with it, valid ones and, piece by piece, damaged ones.

#ifndef QDBUPD_TOOLS_QDBPACK_PACKAGE_WRITER_H_
#define QDBUPD_TOOLS_QDBPACK_PACKAGE_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qdbupd::qdbpack {

// What a package offers for one part kind.
struct PartSpec {
  std::string type;  // "program", "qdb", "news" or "setup"
  std::string name;
  int32_t version;
};

// Four bytes, the least significant first.
std::string U32(uint32_t value);

// tag (four characters), the payload's length, the payload.  A tag of
// other length is written as it is, for damaged fixtures.
std::string Chunk(const std::string& tag, const std::string& payload);

// The same with one of the reader's named tags (package/package_format.h).
std::string Chunk(uint32_t tag, const std::string& payload);

// A PART with TYPE, NAME and VERS chunks in that order.
std::string PartChunk(const PartSpec& part);

// A FORB listing the refused setup builds.
std::string RefusedChunk(const std::vector<uint32_t>& builds);

// The unpacked data of a package: a FORB when builds are refused, then one
// PART per part in the order given.
std::string PackageChunks(const std::vector<PartSpec>& parts, const std::vector<uint32_t>& refused);

// The 24-byte header: magic, U and P.
std::string PackageHeader(uint32_t unpackedSize, uint32_t packedSize);

// The zlib stream (RFC 1950) of data at zlib's best compression.  False
// when zlib fails (it can only run out of memory).
[[nodiscard]] bool Compress(const std::string& data, std::string* stream);

// A whole package file of unpacked data: header with U = the data's size
// and P = the stream's size, then the stream.  False when zlib fails.
[[nodiscard]] bool PackPackage(const std::string& unpacked, std::string* file);

}  // namespace qdbupd::qdbpack

#endif  // QDBUPD_TOOLS_QDBPACK_PACKAGE_WRITER_H_
