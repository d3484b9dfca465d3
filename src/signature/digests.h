// The MD5 digests that signatures cover: a range of a file, and the
// filtered forms of text.

#ifndef QDBUPD_SIGNATURE_DIGESTS_H_
#define QDBUPD_SIGNATURE_DIGESTS_H_

#include <cstdint>
#include <string>

#include "base/setup_status.h"
#include "signature/md5.h"

namespace qdbupd {

// MD5 of the bytes from offset start up to (not including) offset end of
// the file at path, read through one 2048-byte buffer.  An end of 0 or less
// counts from the end of the file.  The digest is cleared first.  Returns 0;
// 0x20000011 for a range outside the file; 8 when the buffer cannot be had;
// 0x2000000b when a read comes up short (the file changed); or the Windows
// error code of a file that cannot be opened.
[[nodiscard]] SetupStatus DigestFileRange(unsigned char digest[Md5::kDigestSize],
                                          const std::string& path, int32_t start, int32_t end);

// MD5 of only the bytes 0x20 to 0x7F of data.  Returns 0, or 8 when its
// working buffer cannot be had (the digest is then not written).
[[nodiscard]] SetupStatus DigestPrintable(unsigned char digest[Md5::kDigestSize],
                                          const unsigned char* data, uint32_t length);

// The same over the first length bytes of the file at path, read in pieces
// through one buffer, so that the file's size costs no memory.  Returns 0;
// 8 when the buffer cannot be had; 0x2000000b when a read comes up short
// (the file changed); or the Windows error code of a file that cannot be
// opened.  The digest is written only on success.
[[nodiscard]] SetupStatus DigestFilePrintable(unsigned char digest[Md5::kDigestSize],
                                              const std::string& path, uint32_t length);

// MD5 of data filtered line by line: lines whose text after their first
// byte begins with prefix are dropped, the other lines keep their bytes
// 0x20 to 0x7F after their first byte.  A null prefix is DigestPrintable;
// an empty one drops every line.  Returns 0 or 8 like DigestPrintable.
[[nodiscard]] SetupStatus DigestLines(unsigned char digest[Md5::kDigestSize],
                                      const unsigned char* data, uint32_t length,
                                      const char* prefix);

}  // namespace qdbupd

#endif  // QDBUPD_SIGNATURE_DIGESTS_H_
