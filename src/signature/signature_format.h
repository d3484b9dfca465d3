// The three signature trailers that end a signed file
// (docs/signature-format.md): binary-signed, text-signed and digest-only.

#ifndef QDBUPD_SIGNATURE_SIGNATURE_FORMAT_H_
#define QDBUPD_SIGNATURE_SIGNATURE_FORMAT_H_

#include <cstdint>

#include "signature/md5.h"

namespace qdbupd::signature_format {

constexpr uint32_t kMarkerSize = 8;  // no terminator
constexpr char kBinaryMarker[] = "KZVSignd";
constexpr char kTextMarker[] = "KZVSignA";
constexpr char kDigestMarker[] = "KZV_MD5a";

// A DSA signature: r then s, 20 bytes each, most significant byte first.
constexpr uint32_t kSignatureHalfSize = 20;
constexpr uint32_t kSignatureSize = 2 * kSignatureHalfSize;
constexpr uint32_t kDigestSize = Md5::kDigestSize;

// Binary: the signature, then the marker.
constexpr uint32_t kBinaryTrailerSize = kSignatureSize + kMarkerSize;

// Text: marker, the signature in hexadecimal, marker.
constexpr uint32_t kTextHexSize = 2 * kSignatureSize;
constexpr uint32_t kTextTrailerSize = kMarkerSize + kTextHexSize + kMarkerSize;

// Digest: marker, the digest in hexadecimal, marker.
constexpr uint32_t kDigestHexSize = 2 * kDigestSize;
constexpr uint32_t kDigestTrailerSize = kMarkerSize + kDigestHexSize + kMarkerSize;

// The closing marker of a text or digest trailer is looked for at this
// many positions from the last possible one back: up to 99 bytes may follow
// the trailer.
constexpr uint32_t kMarkerProbes = 100;

// A binary trailer may stand before a PE certificate table with up to this
// many zero bytes between.
constexpr uint32_t kMaxPaddingBeforeCertificates = 7;

// The PE header fields on the way to the certificate table's offset.
constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint16_t kDosMagicSwapped = 0x4D5A;  // "ZM"
constexpr uint32_t kPeOffsetField = 60;        // e_lfanew
constexpr char kPeSignature[] = "PE\0\0";
constexpr uint32_t kPeSignatureSize = 4;
constexpr uint16_t kMachineAlpha64 = 0x0200;
constexpr uint16_t kMachineAmd64 = 0x8664;
// From the Machine field to SizeOfOptionalHeader.
constexpr uint32_t kMachineToOptionalSize = 14;
constexpr uint16_t kMinOptionalHeaderSize = 96;
// From after SizeOfOptionalHeader to NumberOfRvaAndSizes.
constexpr uint32_t kToRvaCount32 = 94;
constexpr uint32_t kToRvaCount64 = 110;
constexpr uint32_t kMinRvaCount = 4;
// From after NumberOfRvaAndSizes past four directory entries.
constexpr uint32_t kToSecurityDirectory = 32;

}  // namespace qdbupd::signature_format

#endif  // QDBUPD_SIGNATURE_SIGNATURE_FORMAT_H_
