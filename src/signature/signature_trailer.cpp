#include "signature/signature_trailer.h"

#include <cstring>

#include "platform/hex_number.h"
#include "signature/signature_format.h"
#include "streams/file_stream.h"

namespace qdbupd {

namespace {

namespace format = signature_format;

// True when width bytes at the stream's position lie inside the data.
bool Fits(ByteStream* stream, uint32_t width) {
  const uint32_t size = stream->Size();
  return stream->position <= size && width <= size - stream->position;
}

}  // namespace

uint32_t PeCertificateTableOffset(ByteStream* stream) {
  const uint32_t size = stream->Size();
  stream->Seek(0, kSeekFromStart);
  if (!Fits(stream, 2)) return 0;
  const uint16_t dosMagic = stream->ReadU16();
  if (dosMagic != format::kDosMagic && dosMagic != format::kDosMagicSwapped) return 0;

  stream->Seek(format::kPeOffsetField, kSeekFromStart);
  if (!Fits(stream, 4)) return 0;
  const uint32_t peOffset = stream->ReadU32();
  if (peOffset > size) return 0;
  if (!MarkerAt(stream, peOffset, format::kPeSignature, format::kPeSignatureSize)) return 0;

  // Each field is checked to lie in the file before it is read; the seeks
  // are relative and cannot wrap, as every position stays below the size
  // plus a small constant.
  if (!Fits(stream, 2)) return 0;
  const uint16_t machine = stream->ReadU16();
  const bool wide = machine == format::kMachineAlpha64 || machine == format::kMachineAmd64;
  stream->Seek(format::kMachineToOptionalSize, kSeekFromCurrent);
  if (!Fits(stream, 2)) return 0;
  if (stream->ReadU16() < format::kMinOptionalHeaderSize) return 0;
  stream->Seek(static_cast<int32_t>(wide ? format::kToRvaCount64 : format::kToRvaCount32),
               kSeekFromCurrent);
  if (!Fits(stream, 4)) return 0;
  if (stream->ReadU32() < format::kMinRvaCount) return 0;
  stream->Seek(format::kToSecurityDirectory, kSeekFromCurrent);
  if (!Fits(stream, 4)) return 0;
  const uint32_t table = stream->ReadU32();
  return table > size ? 0 : table;
}

namespace {

// The closing-marker probe of the text and digest forms: the position of the
// last marker within reach, or 0 when there is none.
uint32_t FindClosingMarker(ByteStream* stream, const char* marker) {
  const uint32_t size = stream->Size();
  if (size < format::kMarkerSize) return 0;
  const uint32_t last = size - format::kMarkerSize;
  for (uint32_t i = 0; i < format::kMarkerProbes && i < last; ++i) {
    if (MarkerAt(stream, last - i, marker, format::kMarkerSize)) return last - i;
  }
  return 0;
}

// The text and digest forms: marker, hexSize characters, marker.
SetupStatus ReadHexTrailer(ByteStream* stream, const char* marker, uint32_t hexSize,
                           unsigned char* value, uint32_t* signedLength) {
  const uint32_t closing = FindClosingMarker(stream, marker);
  const uint32_t beforeClosing = format::kMarkerSize + hexSize;
  if (closing < beforeClosing) return kSetupSignatureInvalid;
  const uint32_t start = closing - beforeClosing;
  char trailer[format::kTextTrailerSize];
  uint32_t got = 0;
  if (stream->Seek(static_cast<int32_t>(start), kSeekFromStart) != start ||
      !stream->Read(trailer, beforeClosing + format::kMarkerSize, &got) ||
      got != beforeClosing + format::kMarkerSize ||
      std::memcmp(trailer, marker, format::kMarkerSize) != 0) {
    return kSetupSignatureInvalid;  // no further probing
  }
  if (value) DecodeHex(value, hexSize / 2, trailer + format::kMarkerSize);
  if (signedLength) *signedLength = start;
  return 0;
}

}  // namespace

bool MarkerAt(ByteStream* stream, uint32_t offset, const char* marker, uint32_t length) {
  char bytes[format::kMarkerSize];
  if (length > sizeof bytes) return false;
  // A seek that fails (a file too large for the runtime's offsets) would
  // leave the position elsewhere: no match.
  if (stream->Seek(static_cast<int32_t>(offset), kSeekFromStart) != offset) return false;
  uint32_t got = 0;
  return stream->Read(bytes, length, &got) && got == length &&
         std::memcmp(bytes, marker, length) == 0;
}

void DecodeHex(unsigned char* output, uint32_t count, const char* text) {
  for (uint32_t i = 0; i < count; ++i) {
    // strtoul on the two characters alone.
    output[i] = static_cast<unsigned char>(HexToUnsigned32(std::string_view(text + 2 * i, 2)));
  }
}

SetupStatus ReadBinaryTrailer(ByteStream* stream, unsigned char* signatureValue,
                              uint32_t* signedLength) {
  const uint32_t size = stream->Size();
  if (size < format::kBinaryTrailerSize) return kSetupSignatureInvalid;
  uint32_t end = size;
  if (!MarkerAt(stream, size - format::kMarkerSize, format::kBinaryMarker, format::kMarkerSize)) {
    end = PeCertificateTableOffset(stream);
    if (end == 0) return kSetupSignatureInvalid;
    // At most 7 zero bytes of padding; a non-zero byte ends the stripping.
    if (end > format::kMaxPaddingBeforeCertificates) {
      for (uint32_t i = 0; i < format::kMaxPaddingBeforeCertificates; ++i) {
        if (stream->Seek(static_cast<int32_t>(end - 1), kSeekFromStart) != end - 1 ||
            stream->ReadU8() != 0) {
          break;
        }
        --end;
      }
    }
    if (end < format::kBinaryTrailerSize ||
        !MarkerAt(stream, end - format::kMarkerSize, format::kBinaryMarker, format::kMarkerSize)) {
      return kSetupSignatureInvalid;
    }
  }
  const uint32_t start = end - format::kBinaryTrailerSize;
  if (stream->Seek(static_cast<int32_t>(start), kSeekFromStart) != start) {
    return kSetupSignatureInvalid;
  }
  if (signatureValue) {
    unsigned char value[format::kSignatureSize];
    uint32_t got = 0;
    if (!stream->Read(value, sizeof value, &got) || got != sizeof value) {
      return kSetupSignatureInvalid;
    }
    std::memcpy(signatureValue, value, sizeof value);
  }
  if (signedLength) *signedLength = start;
  return 0;
}

SetupStatus ReadTextTrailer(ByteStream* stream, unsigned char* signatureValue,
                            uint32_t* signedLength) {
  return ReadHexTrailer(stream, format::kTextMarker, format::kTextHexSize, signatureValue,
                        signedLength);
}

SetupStatus ReadDigestTrailer(ByteStream* stream, unsigned char* signatureValue,
                              uint32_t* signedLength) {
  return ReadHexTrailer(stream, format::kDigestMarker, format::kDigestHexSize, signatureValue,
                        signedLength);
}

SetupStatus ReadAnyTrailer(ByteStream* stream, unsigned char* signatureValue, SignatureKind* kind,
                           uint32_t* signedLength) {
  SignatureKind found;
  if (ReadBinaryTrailer(stream, signatureValue, signedLength) == 0) {
    found = BinarySigned;
  } else if (ReadTextTrailer(stream, signatureValue, signedLength) == 0) {
    found = TextSigned;
  } else if (ReadDigestTrailer(stream, signatureValue, signedLength) == 0) {
    found = DigestOnly;
  } else {
    return kSetupSignatureInvalid;
  }
  if (kind) *kind = found;
  return 0;
}

SetupStatus ReadSignatureTrailer(const std::string& path, unsigned char* signatureValue,
                                 SignatureKind* kind, uint32_t* signedLength) {
  FileStream stream;
  if (!stream.Open(path)) return stream.lastError;
  const SetupStatus status = ReadAnyTrailer(&stream, signatureValue, kind, signedLength);
  stream.Close();
  return status;
}

}  // namespace qdbupd
