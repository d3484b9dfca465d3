// One read interface over files and memory buffers, with little-endian
// integer helpers.  Every byte that qdbupd reads from a file or walks in
// memory goes through it.

#ifndef QDBUPD_STREAMS_BYTE_STREAM_H_
#define QDBUPD_STREAMS_BYTE_STREAM_H_

#include <cstdint>

namespace qdbupd {

// Seek origins, numbered as the C runtime numbers them.
constexpr int kSeekFromStart = 0;
constexpr int kSeekFromCurrent = 1;
constexpr int kSeekFromEnd = 2;

class ByteStream {
 public:
  // The virtual operations keep this order; the implementations' tables
  // follow it.
  virtual ~ByteStream() = default;

  // Reads count bytes into destination.  The base class has no data and
  // fails.  transferred, when not null, receives the number of bytes read.
  [[nodiscard]] virtual bool Read(void* destination, uint32_t count, uint32_t* transferred);

  [[nodiscard]] virtual bool Write(const void* source, uint32_t count, uint32_t* transferred) = 0;

  // count bytes from position on, or null.  The block belongs to the caller
  // until it is handed to ReleaseBlock of the same stream.
  virtual const unsigned char* ReadBlock(uint32_t count) = 0;
  virtual void ReleaseBlock(const unsigned char* block) = 0;

  // Moves position by offset from origin (kSeekFrom...) and returns the new
  // position.
  virtual uint32_t Seek(int32_t offset, int origin) = 0;

  virtual void Close() = 0;

  // The length of the data in bytes.
  virtual uint32_t Size();

  // One, two or four bytes through Read, the first byte read the least
  // significant.  Nothing is reported: bytes missing at the end read as
  // zero, so callers check position against Size() first.
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();

  uint32_t position = 0;  // offset from the start of the data
  uint32_t size = 0;      // length of the data, as last known

 protected:
  ByteStream() = default;
  ByteStream(const ByteStream&) = default;
  ByteStream& operator=(const ByteStream&) = default;
};

}  // namespace qdbupd

#endif  // QDBUPD_STREAMS_BYTE_STREAM_H_
