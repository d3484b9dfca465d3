#include "signature/digests.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "package/file_stream.h"
#include "run/allocation.h"
#include "platform/platform.h"

namespace qdbupd {

namespace {

constexpr uint32_t kReadBufferSize = 2048;

bool IsPrintable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7F; }
bool IsLineEnd(unsigned char byte) { return byte == 0x0A || byte == 0x0D; }

// A working buffer of length bytes, or null.
HeapBlock WorkingBuffer(uint32_t length) { return AllocateBlock(length); }

}  // namespace

SetupStatus DigestFileRange(unsigned char digest[Md5::kDigestSize],
                            const std::string& path, int32_t start, int32_t end) {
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
  for (int64_t remaining = last - start; remaining > 0;) {
    const uint32_t piece = remaining < kReadBufferSize
                               ? static_cast<uint32_t>(remaining)
                               : kReadBufferSize;
    uint32_t got = 0;
    if (!stream.Read(buffer.get(), piece, &got) || got != piece) {
      return kSetupSignatureInvalid;  // the file changed under us
    }
    md5.Update(buffer.get(), piece);
    remaining -= piece;
  }
  md5.Final(digest);
  return 0;
}

SetupStatus DigestPrintable(unsigned char digest[Md5::kDigestSize],
                            const unsigned char* data, uint32_t length) {
  HeapBlock kept = WorkingBuffer(length);
  if (!kept) return platform::kErrorNotEnoughMemory;
  uint32_t count = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (IsPrintable(data[i])) kept.get()[count++] = data[i];
  }
  DigestBuffer(digest, kept.get(), count);
  return 0;
}

SetupStatus DigestLines(unsigned char digest[Md5::kDigestSize],
                        const unsigned char* data, uint32_t length, const char* prefix) {
  if (prefix == nullptr) return DigestPrintable(digest, data, length);
  HeapBlock kept = WorkingBuffer(length);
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
