// Whether a file's signature trailer is valid: a DSA signature over the MD5
// digest of its signed part, or the digest itself.

#ifndef QDBUPD_SIGNATURE_SIGNATURE_VERIFY_H_
#define QDBUPD_SIGNATURE_SIGNATURE_VERIFY_H_

#include <cstdint>
#include <string>

#include "base/setup_status.h"
#include "signature/signature_format.h"
#include "signature/signature_key.h"
#include "signature/signature_trailer.h"

namespace qdbupd {

// What a caller demands of a file's trailer.
enum VerifyMode : uint32_t {
  NoCheck = 0,        // nothing: success without opening the file
  AnyKind = 1,        // every kind, each judged (as any other value)
  RequireSigned = 2,  // a text-signed or binary-signed trailer
  RequireDigest = 3,  // a digest-only trailer
};

// Whether mode takes a trailer of kind: RequireSigned a text-signed or
// binary-signed one, RequireDigest a digest-only one, any other mode every
// kind.
constexpr bool ModeTakesKind(uint32_t mode, SignatureKind kind) {
  if (mode == RequireSigned) return kind == TextSigned || kind == BinarySigned;
  if (mode == RequireDigest) return kind == DigestOnly;
  return true;
}

// How many bytes of an expected value VerifySignature compares in mode: a
// digest's 16 with RequireDigest, a signature's 40 otherwise.
constexpr uint32_t ExpectedValueSize(uint32_t mode) {
  return mode == RequireDigest ? signature_format::kDigestSize : signature_format::kSignatureSize;
}

// VerifySignature with no expected value.
[[nodiscard]] SetupStatus VerifyFileSignature(const std::string& path, uint32_t mode,
                                              const char* prefix);

// Verifies the trailer of the file at path.  expected, when not null, is the
// stored value demanded (ExpectedValueSize(mode) bytes); prefix, when
// not null, filters the lines of a digest-only file.  key null uses the
// built-in key.  Returns 0 when the trailer is valid or mode is NoCheck;
// 0x2000000b for no trailer, a kind the mode refuses, another stored value,
// a signature or digest that does not match, or a signed part that cannot
// be read in full; 8 when a buffer cannot be had; 0x20000011 when the file
// shrank after its trailer was read; or the Windows error code of a file
// that cannot be opened.  Nothing stays open or allocated.  A binary or
// text signature and a digest without prefix are digested as the file is
// read, in pieces; only a digest-only file with a prefix is read whole.
[[nodiscard]] SetupStatus VerifySignature(const std::string& path, const unsigned char* expected,
                                          uint32_t mode, const char* prefix,
                                          const SignatureKey* key = nullptr);

// The DSA check of a 16-byte digest (taken as the hash, not hashed again)
// against r and s, with key (null: the built-in one).  Returns 0, or
// 0x2000000b when signatureLength is not twice the size of q, r or s is out
// of range, or the signature does not verify; 8 when memory runs out.
[[nodiscard]] SetupStatus VerifyDsa(const unsigned char* digest, const unsigned char* signature,
                                    uint32_t signatureLength, const SignatureKey* key = nullptr);

}  // namespace qdbupd

#endif  // QDBUPD_SIGNATURE_SIGNATURE_VERIFY_H_
