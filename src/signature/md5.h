// MD5 (RFC 1321).

#ifndef QDBUPD_SIGNATURE_MD5_H_
#define QDBUPD_SIGNATURE_MD5_H_

#include <cstddef>
#include <cstdint>

namespace qdbupd {

class Md5 {
 public:
  static constexpr size_t kDigestSize = 16;

  Md5() { Reset(); }
  void Reset();
  void Update(const void* data, size_t length);
  // Writes the 16-byte digest; the object must be Reset before reuse.
  void Final(unsigned char digest[kDigestSize]);

 private:
  void Blocks(const unsigned char* data, size_t count);

  uint32_t state_[4];
  uint64_t length_;  // bytes added
  unsigned char buffer_[64];
  size_t buffered_;
};

// MD5 of length bytes of data into digest.
void DigestBuffer(unsigned char digest[Md5::kDigestSize], const void* data, size_t length);

}  // namespace qdbupd

#endif  // QDBUPD_SIGNATURE_MD5_H_
