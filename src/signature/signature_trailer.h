// Finding and reading the signature trailer at the end of a signed file.
// The signed part of a file is always its first signedLength bytes.

#ifndef QDBUPD_SIGNATURE_SIGNATURE_TRAILER_H_
#define QDBUPD_SIGNATURE_SIGNATURE_TRAILER_H_

#include <cstdint>
#include <string>

#include "base/setup_status.h"
#include "signature/signature_format.h"
#include "streams/byte_stream.h"

namespace qdbupd {

enum SignatureKind : uint32_t {
  TextSigned = 0,    // "KZVSignA", the DSA signature as hexadecimal text
  BinarySigned = 1,  // "KZVSignd", the DSA signature as bytes
  DigestOnly = 2,    // "KZV_MD5a", an MD5 digest as hexadecimal text
};

// Reads the trailer of the file at path, trying the binary, text and digest
// forms in that order.  Returns 0, 0x2000000b when the file carries none of
// them, or the Windows error code of a file that cannot be opened.  Each
// output may be null; they are written only on success (a digest fills the
// first 16 bytes of signatureValue, which holds
// signature_format::kSignatureSize bytes).
[[nodiscard]] SetupStatus ReadSignatureTrailer(const std::string& path,
                                               unsigned char* signatureValue, SignatureKind* kind,
                                               uint32_t* signedLength);

// The same on an open stream: the first form found, in that order.
[[nodiscard]] SetupStatus ReadAnyTrailer(ByteStream* stream, unsigned char* signatureValue,
                                         SignatureKind* kind, uint32_t* signedLength);

// One form each, on an open stream whose position they set themselves.
// Return 0, or 0x2000000b (outputs untouched) when the form is absent.
// The binary trailer either ends the file or, in a PE file with a
// certificate table, stands before that table with up to 7 zero bytes
// between.  The text and digest trailers may be followed by up to 99 bytes.
[[nodiscard]] SetupStatus ReadBinaryTrailer(ByteStream* stream, unsigned char* signatureValue,
                                            uint32_t* signedLength);
[[nodiscard]] SetupStatus ReadTextTrailer(ByteStream* stream, unsigned char* signatureValue,
                                          uint32_t* signedLength);
[[nodiscard]] SetupStatus ReadDigestTrailer(ByteStream* stream, unsigned char* signatureValue,
                                            uint32_t* signedLength);

// The file offset of the certificate table of a PE file, as the binary form
// finds it; 0 for a file that is no PE file or carries no such table.
uint32_t PeCertificateTableOffset(ByteStream* stream);

// True when the length bytes at offset (from the start) equal marker; a
// read that fails is a mismatch.
bool MarkerAt(ByteStream* stream, uint32_t offset, const char* marker, uint32_t length);

// 2 x count characters of text into count bytes, each pair read as the C
// library's strtoul reads a two-character string in base 16 (white space
// and a sign first are taken, reading stops at a non-digit, nothing read is
// 0); the low 8 bits are kept.  Nothing is reported.
void DecodeHex(unsigned char* output, uint32_t count, const char* text);

}  // namespace qdbupd

#endif  // QDBUPD_SIGNATURE_SIGNATURE_TRAILER_H_
