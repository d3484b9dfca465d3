// A ByteStream over a buffer that somebody else owns.  Blocks are views into
// that buffer: nothing is copied and nothing is allocated.

#ifndef QDBUPD_STREAMS_MEMORY_STREAM_H_
#define QDBUPD_STREAMS_MEMORY_STREAM_H_

#include <cstdint>

#include "streams/byte_stream.h"

namespace qdbupd {

class MemoryStream : public ByteStream {
 public:
  MemoryStream() = default;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  // The buffer is borrowed and stays untouched.
  ~MemoryStream() override = default;

  // Places the stream over bufferSize bytes at data, at position 0.  False
  // when the stream is open already or data is null.
  [[nodiscard]] bool Open(unsigned char* data, uint32_t bufferSize);

  // Copies min(count, size - position) bytes out.  False, with transferred
  // not written, when the stream is closed or position is at or past the
  // end; a read across the end is cut there and succeeds.
  [[nodiscard]] bool Read(void* destination, uint32_t count, uint32_t* transferred) override;
  // The same into the buffer; the buffer never grows.
  [[nodiscard]] bool Write(const void* source, uint32_t count, uint32_t* transferred) override;
  // A view of count bytes at position, or null (position unchanged) when
  // fewer remain or the stream is closed.
  const unsigned char* ReadBlock(uint32_t count) override;
  // Views need no release.
  void ReleaseBlock(const unsigned char* block) override;
  // Origin 0 sets, 1 adds, 2 counts from the end; any other origin leaves
  // position.  No clamping: a position past the end makes reads fail.
  uint32_t Seek(int32_t offset, int origin) override;
  // Forgets the buffer; position and size keep their values.
  void Close() override;

  bool isOpen = false;
  unsigned char* buffer = nullptr;  // borrowed
};

}  // namespace qdbupd

#endif  // QDBUPD_STREAMS_MEMORY_STREAM_H_
