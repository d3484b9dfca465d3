#include "signature/signature_verify.h"

#include <cryptopp/integer.h>
#include <cryptopp/modarith.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/allocation.h"
#include "platform/platform.h"
#include "signature/digests.h"
#include "signature/signature_format.h"
#include "signature/signature_trailer.h"
#include "streams/file_stream.h"

namespace qdbupd {

namespace {

namespace format = signature_format;

// The first signedLength bytes of the file at path, whole, into *data.
SetupStatus ReadSignedPart(const std::string& path, uint32_t signedLength, HeapBlock* data) {
  FileStream stream;
  if (!stream.Open(path)) return stream.lastError;
  HeapBlock part = AllocateBlock(signedLength);
  if (!part) return platform::kErrorNotEnoughMemory;
  stream.Seek(0, kSeekFromStart);
  uint32_t got = 0;
  if (signedLength > 0 && (!stream.Read(part.get(), signedLength, &got) || got != signedLength)) {
    return kSetupSignatureInvalid;  // the file changed under us
  }
  *data = std::move(part);
  return 0;
}

}  // namespace

SetupStatus VerifyDsa(const unsigned char* digest, const unsigned char* signature,
                      uint32_t signatureLength, const SignatureKey* key) {
  using CryptoPP::Integer;
  const SignatureKey& k = key ? *key : BuiltInSignatureKey();
  try {
    const Integer p(k.p, k.pSize);
    const Integer q(k.q, k.qSize);
    const Integer g(k.g, k.gSize);
    const Integer y(k.y, k.ySize);
    const uint32_t n = q.ByteCount();
    if (signatureLength != 2 * n) return kSetupSignatureInvalid;
    // The digest is the hash: it is smaller than q and not reduced.
    const Integer h(digest, format::kDigestSize);
    const Integer r(signature, n);
    const Integer s(signature + n, n);
    if (r >= q || r < Integer::One() || s >= q || s < Integer::One()) {
      return kSetupSignatureInvalid;
    }
    const Integer w = s.InverseMod(q);
    const Integer u1 = (h * w) % q;
    const Integer u2 = (r * w) % q;
    // g^u1 * y^u2 mod p, both powers in one pass in Montgomery form.
    const CryptoPP::MontgomeryRepresentation modP(p);
    const Integer v =
        modP.ConvertOut(modP.CascadeExponentiate(modP.ConvertIn(g), u1, modP.ConvertIn(y), u2)) % q;
    return v == r ? 0 : kSetupSignatureInvalid;
  } catch (const std::bad_alloc&) {
    return platform::kErrorNotEnoughMemory;
  } catch (...) {
    // A key the arithmetic refuses (an even modulus, say) verifies nothing.
    return kSetupSignatureInvalid;
  }
}

SetupStatus VerifySignature(const std::string& path, const unsigned char* expected, uint32_t mode,
                            const char* prefix, const SignatureKey* key) {
  if (mode == NoCheck) return 0;
  unsigned char value[signature_format::kSignatureSize] = {};
  SignatureKind kind;
  uint32_t signedLength = 0;
  SetupStatus status = ReadSignatureTrailer(path, value, &kind, &signedLength);
  if (status != 0) return status;
  // The digests take signed 32-bit offsets.
  if (signedLength > static_cast<uint32_t>(INT32_MAX)) return kSetupSignatureInvalid;
  if (!ModeTakesKind(mode, kind)) return kSetupSignatureInvalid;
  if (expected != nullptr && std::memcmp(value, expected, ExpectedValueSize(mode)) != 0) {
    return kSetupSignatureInvalid;
  }

  unsigned char digest[Md5::kDigestSize];
  if (kind == BinarySigned) {
    // An end of 0 would mean the whole file: a trailer at offset 0 then
    // covers itself and cannot verify.
    status = DigestFileRange(digest, path, 0, static_cast<int32_t>(signedLength));
    if (status != 0) return status;
    return VerifyDsa(digest, value, format::kSignatureSize, key);
  }
  if (kind == TextSigned || prefix == nullptr) {
    // Text is digested as it is read: a database of any size costs no
    // memory.  Without a prefix a digest-only file's lines are its
    // printable bytes.
    status = DigestFilePrintable(digest, path, signedLength);
    if (status != 0) return status;
    if (kind == TextSigned) return VerifyDsa(digest, value, format::kSignatureSize, key);
  } else {
    HeapBlock part;
    status = ReadSignedPart(path, signedLength, &part);
    if (status != 0) return status;
    status = DigestLines(digest, part.get(), signedLength, prefix);
    if (status != 0) return status;
  }
  return std::memcmp(digest, value, format::kDigestSize) == 0 ? 0 : kSetupSignatureInvalid;
}

SetupStatus VerifyFileSignature(const std::string& path, uint32_t mode, const char* prefix) {
  return VerifySignature(path, nullptr, mode, prefix);
}

}  // namespace qdbupd
