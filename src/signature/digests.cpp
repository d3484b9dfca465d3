#include "signature/digests.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/allocation.h"
#include "platform/platform.h"
#include "streams/file_stream.h"

namespace qdbupd {

namespace {

constexpr uint32_t kReadBufferSize = 2048;
// Small enough that the filter of one piece runs while the digest of the
// last one still waits on its chain of additions.
constexpr uint32_t kFilterChunk = 512;
// The pieces in which a text file is read for its digest.
constexpr uint32_t kTextPiece = 1 << 16;

bool IsPrintable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7F; }
bool IsLineEnd(unsigned char byte) { return byte == 0x0A || byte == 0x0D; }

// The filter reads eight bytes as one word whose lowest byte comes first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a little-endian target");

// The bytes of a little-endian word that lie outside 0x20 to 0x7F, as their
// top bits: a byte with its own top bit set, or one below 0x20 (found by
// the borrow of the subtraction).  A borrow may also mark bytes above such
// a byte, never below it, so the lowest mark is exact.
uint64_t UnprintableBytes(uint64_t word) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  return (((word - kSpaces) & ~word) | word) & kTopBits;
}

// Reads length bytes of stream from where it stands through buffer, at most
// piece bytes at a time, handing each to add.  0, or 0x2000000b when a read
// comes up short: the file changed under us.
template <typename Add>
SetupStatus ReadInPieces(FileStream* stream, int64_t length, unsigned char* buffer, uint32_t piece,
                         Add add) {
  for (int64_t remaining = length; remaining > 0;) {
    const uint32_t size = remaining < piece ? static_cast<uint32_t>(remaining) : piece;
    uint32_t got = 0;
    if (!stream->Read(buffer, size, &got) || got != size) return kSetupSignatureInvalid;
    add(buffer, size);
    remaining -= size;
  }
  return 0;
}

}  // namespace

SetupStatus DigestFileRange(unsigned char digest[Md5::kDigestSize], const std::string& path,
                            int32_t start, int32_t end) {
  std::memset(digest, 0, Md5::kDigestSize);
  FileStream stream;
  if (!stream.Open(path)) return stream.lastError;
  const int64_t size = stream.Size();
  int64_t last = end;
  if (last <= 0) last += size;
  if (start < 0 || last < start || last > size) return kSetupDataInvalid;

  HeapBlock buffer = AllocateBlock(kReadBufferSize);
  if (!buffer) return platform::kErrorNotEnoughMemory;
  stream.Seek(start, kSeekFromStart);
  Md5 md5;
  const SetupStatus read =
      ReadInPieces(&stream, last - start, buffer.get(), kReadBufferSize,
                   [&](const unsigned char* piece, uint32_t length) { md5.Update(piece, length); });
  if (read != 0) return read;
  md5.Final(digest);
  return 0;
}

namespace {

// Adds the bytes 0x20 to 0x7F of data to md5, kFilterChunk bytes of data at
// a time through out (kFilterChunk bytes).  The kept bytes go to the digest
// a small working buffer at a time, rather than as one copy of the whole
// data: the filter then costs next to nothing beside the digest.
void AddPrintable(Md5* md5, const unsigned char* data, uint32_t length, unsigned char* out) {
  for (uint32_t at = 0; at < length;) {
    const uint32_t end = length - at < kFilterChunk ? length : at + kFilterChunk;
    uint32_t count = 0;
    // Eight bytes are stored at a time, and the count moves past those
    // before the first byte that is not printable, which is skipped; text
    // is printable but for its line ends, so most steps keep all eight.
    while (end - at >= 8) {
      uint64_t word;
      std::memcpy(&word, data + at, 8);
      std::memcpy(out + count, &word, 8);
      const uint64_t unprintable = UnprintableBytes(word);
      if (unprintable == 0) {
        count += 8;
        at += 8;
      } else {
        const uint32_t before = static_cast<uint32_t>(__builtin_ctzll(unprintable)) / 8;
        count += before;
        at += before + 1;
      }
    }
    for (; at < end; ++at) {
      // Written always, kept when printable: no branch to mispredict.
      out[count] = data[at];
      count += IsPrintable(data[at]);
    }
    md5->Update(out, count);
  }
}

}  // namespace

SetupStatus DigestPrintable(unsigned char digest[Md5::kDigestSize], const unsigned char* data,
                            uint32_t length) {
  HeapBlock kept = AllocateBlock(length < kFilterChunk ? length : kFilterChunk);
  if (!kept) return platform::kErrorNotEnoughMemory;
  Md5 md5;
  AddPrintable(&md5, data, length, kept.get());
  md5.Final(digest);
  return 0;
}

SetupStatus DigestFilePrintable(unsigned char digest[Md5::kDigestSize], const std::string& path,
                                uint32_t length) {
  FileStream stream;
  if (!stream.Open(path)) return stream.lastError;
  HeapBlock piece = AllocateBlock(kTextPiece + kFilterChunk);
  if (!piece) return platform::kErrorNotEnoughMemory;
  unsigned char* const kept = piece.get() + kTextPiece;
  stream.Seek(0, kSeekFromStart);
  Md5 md5;
  const SetupStatus read = ReadInPieces(
      &stream, length, piece.get(), kTextPiece,
      [&](const unsigned char* data, uint32_t size) { AddPrintable(&md5, data, size, kept); });
  if (read != 0) return read;
  md5.Final(digest);
  return 0;
}

SetupStatus DigestLines(unsigned char digest[Md5::kDigestSize], const unsigned char* data,
                        uint32_t length, const char* prefix) {
  if (prefix == nullptr) return DigestPrintable(digest, data, length);
  HeapBlock kept = AllocateBlock(length);
  if (!kept) return platform::kErrorNotEnoughMemory;
  const size_t prefixLength = std::strlen(prefix);
  // The prefix compared with the bytes from at on; bytes past the end never
  // match.
  const auto prefixAt = [&](uint32_t at) {
    return prefixLength <= length - at && std::memcmp(data + at, prefix, prefixLength) == 0;
  };
  enum State { kLineStart = 0, kPrefixCheck = 1, kSkipLine = 2, kCopyLine = 3 };
  State state = kLineStart;
  uint32_t count = 0;
  for (uint32_t cursor = 0; cursor < length;) {
    const unsigned char byte = data[cursor++];
    switch (state) {
      case kLineStart:
        if (byte >= 0x21 && byte <= 0x7F) {
          --cursor;  // taken again, by the prefix check
          state = kPrefixCheck;
        } else {
          state = prefixAt(cursor) ? kSkipLine : kCopyLine;
        }
        break;
      case kPrefixCheck:
        state = prefixAt(cursor) ? kSkipLine : kCopyLine;
        break;
      case kSkipLine:
        if (IsLineEnd(byte)) state = kLineStart;
        break;
      case kCopyLine:
        if (IsPrintable(byte)) {
          kept.get()[count++] = byte;
        } else if (IsLineEnd(byte)) {
          state = kLineStart;
        }
        break;
    }
  }
  DigestBuffer(digest, kept.get(), count);
  return 0;
}

}  // namespace qdbupd
