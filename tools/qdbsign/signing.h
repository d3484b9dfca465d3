// Signing files: DSA keys as openssl writes them, signatures over MD5
// digests, and the three trailers.  qdbsign is built on it, and the tests
// sign their fixtures with it.

#ifndef QDBUPD_TOOLS_QDBSIGN_SIGNING_H_
#define QDBUPD_TOOLS_QDBSIGN_SIGNING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "signature/md5.h"
#include "signature/signature_key.h"
#include "signature/signature_trailer.h"

namespace qdbupd::qdbsign {

// A DSA key: the public numbers, and x when the private key was given.
struct DsaKey {
  std::vector<unsigned char> p, q, g, y, x;  // most significant byte first
  bool HasPrivate() const { return !x.empty(); }
  // The public part, valid while this object lives.
  SignatureKey View() const;
};

// Reads a private key (PKCS#8) or a public key (SubjectPublicKeyInfo, as
// "openssl pkey -pubout" writes it), PEM or DER.  False with *error saying
// why for anything else, a key other than DSA, or one whose p is not 1024
// bits or q not 160.
[[nodiscard]] bool ReadKey(const std::string& bytes, DsaKey* key, std::string* error);

// A new DSA key, 1024-bit p and 160-bit q, as PKCS#8 PEM.
[[nodiscard]] bool GenerateKey(std::string* pem, std::string* error);

// r then s (20 bytes each) of a DSA signature of the 16-byte digest, taken
// as the hash itself.
[[nodiscard]] bool SignDigest(const DsaKey& key, const unsigned char* digest,
                              unsigned char* signature, std::string* error);

// The trailers as the program reads them; text and digest trailers end in a
// line break.
std::string BinaryTrailer(const unsigned char* signature);
std::string TextTrailer(const unsigned char* signature);
std::string DigestTrailer(const unsigned char* digest);

// The bytes that the text form's digest leaves out (outside 0x20 to 0x7F),
// other than the CR, LF and TAB of text, counted over data handed in
// pieces: in a text-signed file they could change and it would still
// verify.
class UncoveredBytes {
 public:
  // Counts those of the size bytes at data, which stand at offset at of
  // the whole.
  void Add(const unsigned char* data, size_t size, uint64_t at);
  uint64_t count() const { return count_; }
  // Why a text signature would not protect the data, in words; empty when
  // count() is 0.
  std::string Words() const;

 private:
  uint64_t count_ = 0;
  uint64_t first_ = 0;
};

// The bytes of a file with a trailer of kind appended over its signed part.
// A file that already ends in a trailer of that kind is refused unless
// replace, which signs its signed part anew.  A binary trailer is refused
// for a PE file that carries a certificate table, a text trailer for a
// signed part with bytes that its digest leaves out (UncoveredBytes).
// False with *error.
[[nodiscard]] bool SignBytes(const std::string& file, SignatureKind kind, const DsaKey& key,
                             bool replace, std::string* signedFile, std::string* error);

}  // namespace qdbupd::qdbsign

#endif  // QDBUPD_TOOLS_QDBSIGN_SIGNING_H_
