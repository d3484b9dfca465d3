// The reader of a product package file: what an update offers for one
// edition (a name and version for each part kind) and the installed setup
// builds that it refuses to serve.

#ifndef QDBUPD_PACKAGE_PRODUCT_PACKAGE_H_
#define QDBUPD_PACKAGE_PRODUCT_PACKAGE_H_

#include <cstdint>
#include <string>

#include "base/allocation.h"
#include "base/setup_status.h"
#include "install/part_records.h"
#include "streams/byte_stream.h"

namespace qdbupd {

// Why the reader refuses a package.  The numbers of a refusal (below) that
// each reason fills are named beside it.
enum class RefusalReason {
  kCannotOpen = 0,           // value: the Windows error code of the open
  kShorterThanHeader = 1,    // value: the header's size
  kWrongMagic = 2,           // offset 0
  kNoMemoryForUnpacked = 3,  // offset of U; value: U
  kNoMemoryForPacked = 4,    // offset of P; value: P
  kStreamDoesNotUnpack = 5,  // offset of the zlib stream; value: zlib's result
  kChunkHeaderCutShort = 6,  // offset; left: the bytes there are
  kChunkPastEnd = 7,         // offset, tag; value: its length; left: the
                             // payload bytes there are
  kVersionSizeWrong = 8,     // offset of the VERS; value: its length
  kPartWithoutName = 9,      // offset of the PART's payload
  kPartWithoutVersion = 10,  // offset of the PART's payload
  kOutOfMemory = 11,         // memory ran out in the chunk walk
};

// A refusal as the reader reports it: a reason and the numbers that place
// and explain it, never text.  Offsets are those of the observer's calls.
struct PackageRefusal {
  RefusalReason reason = RefusalReason::kOutOfMemory;
  uint32_t offset = 0;
  uint32_t tag = 0;
  uint32_t value = 0;
  uint32_t left = 0;
  bool insidePart = false;  // a chunk of a PART's payload, not of the data
};

// Told what the reader meets on its way and, when it refuses a package,
// where and why.  Tools use it to explain a package; the run passes none.
// An exception thrown by an observer inside the chunk walk ends the walk
// like any failure there.
// Offsets at depth 0 count from the start of the file for the header and
// from the start of the unpacked data for chunks; at depth 1 (inside a
// PART) they count from the start of the unpacked data too.
class PackageObserver {
 public:
  virtual ~PackageObserver() = default;
  virtual void OnHeader(uint32_t /*fileSize*/, uint32_t /*unpackedSize*/, uint32_t /*packedSize*/) {
  }
  virtual void OnUnpacked(uint32_t /*size*/) {}
  virtual void OnChunk(int /*depth*/, uint32_t /*offset*/, uint32_t /*tag*/, uint32_t /*length*/) {}
  virtual void OnRefusedBuild(uint32_t /*build*/) {}
  // A PART whose payload was walked to its end; kind is -1 for a type
  // without one.  hasVersion tells whether a VERS of four bytes was read.
  virtual void OnPart(PartKind /*kind*/, const std::string& /*type*/, const std::string& /*name*/,
                      bool /*hasVersion*/, int32_t /*version*/) {}
  // The reader refuses the package (said once, at the first failure).
  virtual void OnRefusal(const PackageRefusal& /*refusal*/) {}
};

// Unpacked package data, given back when it goes.
using PackageData = HeapBlock;

// Reads the package file at path: checks its header, unpacks it, walks its
// chunks, writes the offered name and version of each PART whose kind has a
// record into parts, and sets *setupRefused when a FORB lists
// parts->installedSetupVersion (it never clears it).  Returns 0 when the
// whole file was read, 0x20000011 on any failure.  Records updated and a
// flag set before a failure stay so.
[[nodiscard]] SetupStatus ReadProductPackage(const std::string& path, PartTable* parts,
                                             bool* setupRefused,
                                             PackageObserver* observer = nullptr);

// Unpacks the package of an open stream from its start: 0 with *data
// holding the unpacked bytes and *size their number (not the declared U);
// 0x20000011 for a wrong magic, a header cut short or a zlib stream that
// does not unpack within U bytes; 8 when the U-byte buffer or the P-byte
// block cannot be had.  On failure *data and *size are left untouched.
[[nodiscard]] uint32_t UnpackPackage(ByteStream* stream, PackageData* data, uint32_t* size,
                                     PackageObserver* observer = nullptr);

// Walks size bytes of unpacked data (a view: nothing is copied but names
// and types).  Returns 0 or 0x20000011, with the effects that
// ReadProductPackage describes.  No exception leaves it.
[[nodiscard]] SetupStatus WalkPackageChunks(unsigned char* data, uint32_t size, PartTable* parts,
                                            bool* setupRefused,
                                            PackageObserver* observer = nullptr);

}  // namespace qdbupd

#endif  // QDBUPD_PACKAGE_PRODUCT_PACKAGE_H_
