#include "streams/file_stream.h"

#include "base/allocation.h"

#include "platform/errno_to_win_error.h"
#include "platform/platform.h"

namespace qdbupd {

namespace {

// The largest piece handed to one descriptor read or write.
constexpr uint32_t kPieceSize = 4u * 1024 * 1024;

// Hands count bytes to piece(offset, n) in pieces of at most 4 MiB until
// all went or a piece moved nothing (0 or -1).  Returns the bytes moved.
template <typename Piece>
uint32_t TransferInPieces(uint32_t count, Piece piece) {
  uint32_t total = 0;
  while (total < count) {
    const uint32_t n = count - total < kPieceSize ? count - total : kPieceSize;
    const int done = piece(total, n);
    if (done <= 0) break;
    total += static_cast<uint32_t>(done);
  }
  return total;
}

}  // namespace

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const std::string& path) {
  if (isOpen) {
    lastError = platform::kErrorInvalidHandle;
    return false;
  }
  descriptor = platform::FileOpenReadOnly(path.c_str());
  if (descriptor == -1) {
    lastError = platform::ErrnoToWinError(platform::ErrorNumber());
    return false;
  }
  isOpen = true;
  size = Seek(0, kSeekFromEnd);
  position = Seek(0, kSeekFromStart);
  return true;
}

bool FileStream::Read(void* destination, uint32_t count, uint32_t* transferred) {
  if (!isOpen) {
    lastError = platform::kErrorInvalidHandle;
    return false;
  }
  sizeStale = false;
  unsigned char* out = static_cast<unsigned char*>(destination);
  const uint32_t total = TransferInPieces(
      count, [&](uint32_t at, uint32_t n) { return platform::FileRead(descriptor, out + at, n); });
  return FinishTransfer(total, count, transferred);
}

bool FileStream::Write(const void* source, uint32_t count, uint32_t* transferred) {
  if (!isOpen) {
    lastError = platform::kErrorInvalidHandle;
    return false;
  }
  const unsigned char* in = static_cast<const unsigned char*>(source);
  const uint32_t total = TransferInPieces(
      count, [&](uint32_t at, uint32_t n) { return platform::FileWrite(descriptor, in + at, n); });
  if (!FinishTransfer(total, count, transferred)) return false;
  sizeStale = true;
  return true;
}

bool FileStream::FinishTransfer(uint32_t total, uint32_t count, uint32_t* transferred) {
  if (transferred) *transferred = total;
  if (total != count) {
    lastError = platform::ErrnoToWinError(platform::ErrorNumber());
    return false;
  }
  position = static_cast<uint32_t>(platform::FileSeek(descriptor, 0, platform::kSeekCur));
  return true;
}

const unsigned char* FileStream::ReadBlock(uint32_t count) {
  // Fresh pages come zeroed without every byte being touched, so a header
  // that claims a huge block costs only what the file really holds.
  unsigned char* block = static_cast<unsigned char*>(AllocateZeroedBytes(count));
  if (block == nullptr) return nullptr;
  (void)Read(block, count, nullptr);
  return block;
}

void FileStream::ReleaseBlock(const unsigned char* block) { ReleaseBytes(block); }

uint32_t FileStream::Seek(int32_t offset, int origin) {
  position = static_cast<uint32_t>(platform::FileSeek(descriptor, offset, origin));
  return position;
}

void FileStream::Close() {
  if (descriptor != -1) {
    (void)platform::FileCommit(descriptor);
    (void)platform::FileClose(descriptor);
  }
  if (deleteOnClose && deletePath) {
    (void)platform::FileUnlink(deletePath.get());
  }
  sizeStale = false;
  isOpen = false;
  descriptor = -1;
  deletePath.reset();
}

uint32_t FileStream::Size() {
  if (sizeStale) {
    size = static_cast<uint32_t>(platform::FileSeek(descriptor, 0, platform::kSeekEnd));
    (void)platform::FileSeek(descriptor, static_cast<int32_t>(position), platform::kSeekSet);
  }
  return size;
}

}  // namespace qdbupd
