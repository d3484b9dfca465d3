#include "streams/memory_stream.h"

#include <cstring>

namespace qdbupd {

bool MemoryStream::Open(unsigned char* data, uint32_t bufferSize) {
  if (isOpen || data == nullptr) return false;
  buffer = data;
  size = bufferSize;
  position = 0;
  isOpen = true;
  return true;
}

bool MemoryStream::Read(void* destination, uint32_t count, uint32_t* transferred) {
  if (!isOpen || position >= size) return false;
  const uint32_t n = count < size - position ? count : size - position;
  if (n > 0) std::memcpy(destination, buffer + position, n);
  if (transferred) *transferred = n;
  position += n;
  return true;
}

bool MemoryStream::Write(const void* source, uint32_t count, uint32_t* transferred) {
  if (!isOpen || position >= size) return false;
  const uint32_t n = count < size - position ? count : size - position;
  if (n > 0) std::memcpy(buffer + position, source, n);
  if (transferred) *transferred = n;
  position += n;
  return true;
}

const unsigned char* MemoryStream::ReadBlock(uint32_t count) {
  // size - position cannot wrap: position is checked against size first.
  if (!isOpen || position > size || count > size - position) return nullptr;
  const unsigned char* block = buffer + position;
  position += count;
  return block;
}

void MemoryStream::ReleaseBlock(const unsigned char* /*block*/) {}

uint32_t MemoryStream::Seek(int32_t offset, int origin) {
  // Unsigned arithmetic: a negative offset wraps as the C runtime's would.
  const uint32_t delta = static_cast<uint32_t>(offset);
  switch (origin) {
    case kSeekFromStart:
      position = delta;
      break;
    case kSeekFromCurrent:
      position += delta;
      break;
    case kSeekFromEnd:
      position = size + delta;
      break;
    default:
      break;
  }
  return position;
}

void MemoryStream::Close() {
  buffer = nullptr;
  isOpen = false;
}

}  // namespace qdbupd
