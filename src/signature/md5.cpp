#include "signature/md5.h"

#include <cstring>

#include "platform/little_endian.h"

namespace qdbupd {

namespace {

inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four rounds' functions, in the forms that need the fewest operations.
#define QDBUPD_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QDBUPD_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QDBUPD_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// The word and the constant are added first: they do not wait for the
// previous step, so only the round function stands on the critical path.
#define QDBUPD_MD5_STEP(f, a, b, c, d, word, constant, shift) \
  (a) += (word) + (constant);                                 \
  (a) += f((b), (c), (d));                                    \
  (a) = Rotate((a), (shift)) + (b)
// G as two additions of disjoint bits, so that the half that does not need
// b is under way before b is known.
#define QDBUPD_MD5_STEP_G(a, b, c, d, word, constant, shift) \
  (a) += (word) + (constant);                                \
  (a) += (c) & ~(d);                                         \
  (a) += (b) & (d);                                          \
  (a) = Rotate((a), (shift)) + (b)

}  // namespace

void Md5::Reset() {
  state_[0] = 0x67452301u;
  state_[1] = 0xEFCDAB89u;
  state_[2] = 0x98BADCFEu;
  state_[3] = 0x10325476u;
  length_ = 0;
  buffered_ = 0;
}

void Md5::Blocks(const unsigned char* data, size_t count) {
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count > 0; --count, data += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(data + 4 * i);
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    QDBUPD_MD5_STEP(QDBUPD_MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
    QDBUPD_MD5_STEP(QDBUPD_MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

    QDBUPD_MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562u, 5);
    QDBUPD_MD5_STEP_G(d, a, b, c, x[6], 0xc040b340u, 9);
    QDBUPD_MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51u, 14);
    QDBUPD_MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aau, 20);
    QDBUPD_MD5_STEP_G(a, b, c, d, x[5], 0xd62f105du, 5);
    QDBUPD_MD5_STEP_G(d, a, b, c, x[10], 0x02441453u, 9);
    QDBUPD_MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681u, 14);
    QDBUPD_MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    QDBUPD_MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6u, 5);
    QDBUPD_MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6u, 9);
    QDBUPD_MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87u, 14);
    QDBUPD_MD5_STEP_G(b, c, d, a, x[8], 0x455a14edu, 20);
    QDBUPD_MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905u, 5);
    QDBUPD_MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8u, 9);
    QDBUPD_MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9u, 14);
    QDBUPD_MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8au, 20);

    QDBUPD_MD5_STEP(QDBUPD_MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    QDBUPD_MD5_STEP(QDBUPD_MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    QDBUPD_MD5_STEP(QDBUPD_MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    QDBUPD_MD5_STEP(QDBUPD_MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state_[0] = a;
  state_[1] = b;
  state_[2] = c;
  state_[3] = d;
}

void Md5::Update(const void* data, size_t length) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  length_ += length;
  if (buffered_ > 0) {
    const size_t take = length < 64 - buffered_ ? length : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, in, take);
    buffered_ += take;
    in += take;
    length -= take;
    if (buffered_ < 64) return;
    Blocks(buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the caller's data.
  Blocks(in, length / 64);
  in += length / 64 * 64;
  length %= 64;
  if (length > 0) std::memcpy(buffer_, in, length);
  buffered_ = length;
}

void Md5::Final(unsigned char digest[kDigestSize]) {
  const uint64_t bits = length_ * 8;
  static const unsigned char kPadding[64] = {0x80};
  const size_t padding = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
  Update(kPadding, padding);
  unsigned char length[8];
  StoreLittleEndian64(length, bits);
  Update(length, sizeof length);
  for (int i = 0; i < 4; ++i) StoreLittleEndian32(digest + 4 * i, state_[i]);
}

void DigestBuffer(unsigned char digest[Md5::kDigestSize], const void* data, size_t length) {
  Md5 md5;
  md5.Update(data, length);
  md5.Final(digest);
}

}  // namespace qdbupd
