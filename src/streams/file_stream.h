// A read-only ByteStream over a file opened by path, on the C runtime's
// low-level descriptor calls.  No buffering: every Read goes to the
// descriptor.  Failures are reported as false results and a Windows error
// code in lastError.

#ifndef QDBUPD_STREAMS_FILE_STREAM_H_
#define QDBUPD_STREAMS_FILE_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "streams/byte_stream.h"

namespace qdbupd {

class FileStream : public ByteStream {
 public:
  FileStream() = default;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  // Closes the file.
  ~FileStream() override;

  // Opens path read only, in binary mode, shared with everybody; sets size
  // and position 0.  False with lastError 6 when the stream is open already,
  // or with the C runtime's error as a Windows code (2 for a missing file).
  [[nodiscard]] bool Open(const std::string& path);

  // Reads exactly count bytes, in pieces of at most 4 MiB.  On a short read
  // returns false, stores the bytes read in transferred (when not null) and
  // sets lastError; position is then not refreshed.  Not open: false,
  // lastError 6.
  [[nodiscard]] bool Read(void* destination, uint32_t count, uint32_t* transferred) override;
  // The same for writing.  The file is open read only, so this fails.
  [[nodiscard]] bool Write(const void* source, uint32_t count, uint32_t* transferred) override;
  // A zero-filled heap block of count bytes into which count bytes are read;
  // bytes past the end of the file stay zero.  Null when the block cannot
  // be allocated.  Hand it back to ReleaseBlock.
  const unsigned char* ReadBlock(uint32_t count) override;
  void ReleaseBlock(const unsigned char* block) override;
  // The descriptor's seek; the result (-1 on failure) becomes position.
  uint32_t Seek(int32_t offset, int origin) override;
  // Commits and closes the descriptor, deletes deletePath when
  // deleteOnClose is set.  Keeps lastError, position and size.
  void Close() override;
  // Re-reads the file's length after a Write.
  uint32_t Size() override;

  bool isOpen = false;
  bool sizeStale = false;
  bool deleteOnClose = false;
  std::unique_ptr<char[]> deletePath;  // null: nothing to delete
  int descriptor = -1;
  uint32_t lastError = 0;

 private:
  // Ends a Read or Write that moved total of count bytes: stores total in
  // transferred, then sets lastError (short) or refreshes position.
  bool FinishTransfer(uint32_t total, uint32_t count, uint32_t* transferred);
};

}  // namespace qdbupd

#endif  // QDBUPD_STREAMS_FILE_STREAM_H_
