#include "package/product_package.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "package/package_format.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

namespace qdbupd {

namespace {

namespace format = package_format;

// Thrown inside the chunk walk only, and caught at its boundary.  It
// carries nothing: the result of every failure is the same.
struct WalkFailure {};

// The observer hears of a refusal once, at the first failure.
void Refuse(PackageObserver* observer, const PackageRefusal& refusal) {
  if (observer) observer->OnRefusal(refusal);
}

PackageRefusal Refusal(RefusalReason reason, uint32_t offset = 0, uint32_t value = 0) {
  PackageRefusal refusal;
  refusal.reason = reason;
  refusal.offset = offset;
  refusal.value = value;
  return refusal;
}

// A chunk whose header, or whose payload, does not fit in what is left.
PackageRefusal ChunkRefusal(RefusalReason reason, uint32_t offset, uint32_t tag, uint32_t length,
                            uint32_t left, bool insidePart) {
  PackageRefusal refusal = Refusal(reason, offset, length);
  refusal.tag = tag;
  refusal.left = left;
  refusal.insidePart = insidePart;
  return refusal;
}

// A NAME or TYPE copied out of the payload.  A TYPE is read as text, up to
// its first NUL; a NAME keeps all its bytes.
class PayloadText {
 public:
  // Throws std::bad_alloc when the copy cannot be had (inside the walk).
  void Assign(const unsigned char* block, uint32_t length, bool toFirstNul) {
    const void* nul = toFirstNul ? std::memchr(block, '\0', length) : nullptr;
    const size_t used =
        nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - block) : length;
    HeapBlock copy = AllocateBlock(used);
    if (!copy) throw std::bad_alloc();
    if (used > 0) std::memcpy(copy.get(), block, used);
    bytes_ = std::move(copy);
    length_ = used;
  }
  bool empty() const { return length_ == 0; }
  std::string str() const {
    return bytes_ ? std::string(reinterpret_cast<const char*>(bytes_.get()), length_)
                  : std::string();
  }

 private:
  HeapBlock bytes_;
  size_t length_ = 0;
};

// Hands a block back to its stream on every path out.
class HeldBlock {
 public:
  HeldBlock(ByteStream* stream, const unsigned char* block) : stream_(stream), block_(block) {}
  ~HeldBlock() {
    if (block_) stream_->ReleaseBlock(block_);
  }
  HeldBlock(const HeldBlock&) = delete;
  HeldBlock& operator=(const HeldBlock&) = delete;
  const unsigned char* get() const { return block_; }

 private:
  ByteStream* stream_;
  const unsigned char* block_;
};

// One chunk header read at the stream's position.
struct ChunkHeader {
  uint32_t offset;  // of the header
  uint32_t tag;
  uint32_t length;
  uint32_t next;  // where the following chunk begins, when fits
  bool fits;      // the payload ends within the data
};

// Reads a chunk header; false when fewer bytes remain than a header needs.
bool ReadChunkHeader(ByteStream* stream, ChunkHeader* header) {
  header->offset = stream->position;
  if (stream->Size() - header->offset < format::kChunkHeaderSize) return false;
  header->tag = stream->ReadU32();
  header->length = stream->ReadU32();
  const uint32_t payload = stream->position;
  // Compared, not added, so that a huge length cannot wrap around.
  header->fits = header->length <= stream->Size() - payload;
  header->next = header->fits ? payload + header->length : stream->Size();
  return true;
}

}  // namespace

uint32_t UnpackPackage(ByteStream* stream, PackageData* data, uint32_t* size,
                       PackageObserver* observer) {
  (void)stream->Seek(0, kSeekFromStart);
  char magic[format::kMagicSize];
  uint32_t got = 0;
  if (!stream->Read(magic, format::kMagicSize, &got) || got != format::kMagicSize) {
    Refuse(observer, Refusal(RefusalReason::kShorterThanHeader, 0, format::kHeaderSize));
    return kSetupDataInvalid;
  }
  if (std::memcmp(magic, format::kMagic, format::kMagicSize) != 0) {
    Refuse(observer, Refusal(RefusalReason::kWrongMagic));
    return kSetupDataInvalid;
  }
  if (stream->Size() - stream->position < format::kHeaderSize - format::kMagicSize) {
    Refuse(observer, Refusal(RefusalReason::kShorterThanHeader, 0, format::kHeaderSize));
    return kSetupDataInvalid;
  }
  const uint32_t unpackedSize = stream->ReadU32();
  const uint32_t packedSize = stream->ReadU32();
  if (observer) observer->OnHeader(stream->Size(), unpackedSize, packedSize);

  // Not zeroed: zlib writes only what it produces, so a huge U costs no
  // more than the data really unpacked.
  PackageData unpacked = AllocateBlock(unpackedSize);
  if (!unpacked) {
    Refuse(observer,
           Refusal(RefusalReason::kNoMemoryForUnpacked, format::kUnpackedSizeOffset, unpackedSize));
    return platform::kErrorNotEnoughMemory;
  }
  HeldBlock packed(stream, stream->ReadBlock(packedSize));
  if (packed.get() == nullptr) {
    Refuse(observer,
           Refusal(RefusalReason::kNoMemoryForPacked, format::kPackedSizeOffset, packedSize));
    return platform::kErrorNotEnoughMemory;
  }
  uLongf produced = unpackedSize;
  const int result = uncompress(unpacked.get(), &produced, packed.get(), packedSize);
  if (result != Z_OK) {
    Refuse(observer, Refusal(RefusalReason::kStreamDoesNotUnpack, format::kHeaderSize,
                             static_cast<uint32_t>(result)));
    return kSetupDataInvalid;
  }
  if (observer) observer->OnUnpacked(static_cast<uint32_t>(produced));
  *data = std::move(unpacked);
  *size = static_cast<uint32_t>(produced);
  return 0;
}

namespace {

// Opens path and unpacks it with UnpackPackage.  Returns what that returns,
// or the stream's Windows error code when the file cannot be opened (2 for
// a missing file).  *data and *size are set only on success.
uint32_t LoadPackageData(const std::string& path, PackageData* data, uint32_t* size,
                         PackageObserver* observer) {
  FileStream stream;
  if (!stream.Open(path)) {
    Refuse(observer, Refusal(RefusalReason::kCannotOpen, 0, stream.lastError));
    return stream.lastError;
  }
  const uint32_t status = UnpackPackage(&stream, data, size, observer);
  stream.Close();
  return status;
}

// Reads one PART payload, the whole of stream from its position to its end,
// and stores the part's name and version into its record in parts.  Returns
// 0 (also for a part of a type without a record, which is ignored), or
// 0x20000011, leaving the record as it was, for a NAME, TYPE or VERS chunk
// that runs past the end, a VERS not of four bytes, a missing or empty NAME,
// a missing VERS, or a chunk header cut short.  payloadOffset places the
// payload in the unpacked data for the observer.  Throws std::bad_alloc when
// a text cannot be copied.
SetupStatus ParsePartChunk(ByteStream* stream, PartTable* parts, PackageObserver* observer,
                           uint32_t payloadOffset) {
  PayloadText name;
  PayloadText type;
  int32_t version = kNoVersion;
  bool hasVersion = false;
  bool error = false;
  PackageRefusal refusal;  // the first error's, when error
  const uint32_t end = stream->Size();
  while (stream->position < end) {
    ChunkHeader chunk;
    if (!ReadChunkHeader(stream, &chunk)) {
      Refuse(observer, ChunkRefusal(RefusalReason::kChunkHeaderCutShort,
                                    payloadOffset + chunk.offset, 0, 0, end - chunk.offset, true));
      return kSetupDataInvalid;
    }
    if (observer) {
      observer->OnChunk(1, payloadOffset + chunk.offset, chunk.tag, chunk.length);
    }
    const bool known = chunk.tag == format::kTagName || chunk.tag == format::kTagType ||
                       chunk.tag == format::kTagVersion;
    if (known && !chunk.fits) {
      Refuse(observer,
             ChunkRefusal(RefusalReason::kChunkPastEnd, payloadOffset + chunk.offset, chunk.tag,
                          chunk.length, end - chunk.offset - format::kChunkHeaderSize, true));
      return kSetupDataInvalid;
    }
    if (chunk.tag == format::kTagName || chunk.tag == format::kTagType) {
      const unsigned char* block = stream->ReadBlock(chunk.length);
      if (block == nullptr) return kSetupDataInvalid;
      (chunk.tag == format::kTagName ? name : type)
          .Assign(block, chunk.length, chunk.tag == format::kTagType);
      stream->ReleaseBlock(block);
    } else if (chunk.tag == format::kTagVersion) {
      if (chunk.length == format::kVersionSize) {
        version = static_cast<int32_t>(stream->ReadU32());
        hasVersion = true;
      } else if (!error) {
        error = true;
        refusal =
            Refusal(RefusalReason::kVersionSizeWrong, payloadOffset + chunk.offset, chunk.length);
      }
    }
    if (!chunk.fits) break;  // an unknown chunk past the end ends the part
    (void)stream->Seek(static_cast<int32_t>(chunk.next), kSeekFromStart);
  }
  // A part without a name or a version cannot be offered: its record would
  // compare a version that the package never gave.
  if (!error && name.empty()) {
    error = true;
    refusal = Refusal(RefusalReason::kPartWithoutName, payloadOffset);
  }
  if (!error && !hasVersion) {
    error = true;
    refusal = Refusal(RefusalReason::kPartWithoutVersion, payloadOffset);
  }
  const PartKind kind = PartKindFromName(type.str());
  if (observer) observer->OnPart(kind, type.str(), name.str(), hasVersion, version);
  PartRecord* record = parts->Slot(kind);
  if (record == nullptr) return 0;  // a kind without a record is passed over
  if (error) {
    Refuse(observer, refusal);
    return kSetupDataInvalid;
  }
  record->offeredName = name.str();
  record->offeredVersion = version;
  return 0;
}

}  // namespace

SetupStatus WalkPackageChunks(unsigned char* data, uint32_t size, PartTable* parts,
                              bool* setupRefused, PackageObserver* observer) {
  SetupStatus result = 0;
  MemoryStream stream;
  // The one guarded region of the program: every failure of the walk is
  // thrown and ends here, memory running out included.
  try {
    if (!stream.Open(data, size)) throw WalkFailure{};
    while (stream.position < stream.Size()) {
      ChunkHeader chunk;
      if (!ReadChunkHeader(&stream, &chunk)) {
        Refuse(observer, ChunkRefusal(RefusalReason::kChunkHeaderCutShort, chunk.offset, 0, 0,
                                      size - chunk.offset, false));
        throw WalkFailure{};
      }
      if (observer) observer->OnChunk(0, chunk.offset, chunk.tag, chunk.length);
      const uint32_t payload = chunk.offset + format::kChunkHeaderSize;
      const bool known = chunk.tag == format::kTagRefused || chunk.tag == format::kTagPart;
      const unsigned char* block = known ? stream.ReadBlock(chunk.length) : nullptr;
      if (known && block == nullptr) {
        Refuse(observer, ChunkRefusal(RefusalReason::kChunkPastEnd, chunk.offset, chunk.tag,
                                      chunk.length, size - payload, false));
        throw WalkFailure{};
      }
      if (chunk.tag == format::kTagRefused) {
        for (uint32_t i = 0; i + format::kRefusedEntrySize <= chunk.length;
             i += format::kRefusedEntrySize) {
          const uint32_t build = LoadLittleEndian32(block + i);
          if (observer) observer->OnRefusedBuild(build);
          if (static_cast<int32_t>(build) == parts->installedSetupVersion) {
            *setupRefused = true;
          }
        }
      } else if (chunk.tag == format::kTagPart) {
        MemoryStream part;
        if (!part.Open(const_cast<unsigned char*>(block), chunk.length)) {
          throw WalkFailure{};
        }
        const SetupStatus status = ParsePartChunk(&part, parts, observer, payload);
        part.Close();
        if (status != 0) throw WalkFailure{};
      }
      if (!chunk.fits) break;  // an unknown chunk past the end ends the walk
      (void)stream.Seek(static_cast<int32_t>(chunk.next), kSeekFromStart);
    }
  } catch (const std::bad_alloc&) {
    result = kSetupDataInvalid;
    try {
      Refuse(observer, Refusal(RefusalReason::kOutOfMemory));
    } catch (...) {
      // An observer that cannot take the news changes nothing.
    }
  } catch (...) {
    result = kSetupDataInvalid;
  }
  stream.Close();
  return result;
}

SetupStatus ReadProductPackage(const std::string& path, PartTable* parts, bool* setupRefused,
                               PackageObserver* observer) {
  PackageData data;
  uint32_t size = 0;
  if (LoadPackageData(path, &data, &size, observer) != 0) {
    return kSetupDataInvalid;
  }
  return WalkPackageChunks(data.get(), size, parts, setupRefused, observer);
}

}  // namespace qdbupd
