#include "package_writer.h"

#include <zlib.h>

#include "package/package_format.h"
#include "platform/little_endian.h"

namespace qdbupd::qdbpack {

namespace format = package_format;

std::string U32(uint32_t value) {
  std::string bytes;
  AppendLittleEndian32(&bytes, value);
  return bytes;
}

std::string Chunk(const std::string& tag, const std::string& payload) {
  return tag.substr(0, format::kTagSize) + U32(static_cast<uint32_t>(payload.size())) + payload;
}

std::string Chunk(uint32_t tag, const std::string& payload) { return Chunk(U32(tag), payload); }

std::string PartChunk(const PartSpec& part) {
  return Chunk(format::kTagPart,
               Chunk(format::kTagType, part.type) + Chunk(format::kTagName, part.name) +
                   Chunk(format::kTagVersion, U32(static_cast<uint32_t>(part.version))));
}

std::string RefusedChunk(const std::vector<uint32_t>& builds) {
  std::string payload;
  for (uint32_t build : builds) AppendLittleEndian32(&payload, build);
  return Chunk(format::kTagRefused, payload);
}

std::string PackageChunks(const std::vector<PartSpec>& parts,
                          const std::vector<uint32_t>& refused) {
  std::string data = refused.empty() ? std::string() : RefusedChunk(refused);
  for (const PartSpec& part : parts) data += PartChunk(part);
  return data;
}

std::string PackageHeader(uint32_t unpackedSize, uint32_t packedSize) {
  return std::string(format::kMagic, format::kMagicSize) + U32(unpackedSize) + U32(packedSize);
}

bool Compress(const std::string& data, std::string* stream) {
  uLongf capacity = compressBound(static_cast<uLong>(data.size()));
  std::string packed(capacity, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &capacity,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  packed.resize(capacity);
  *stream = std::move(packed);
  return true;
}

bool PackPackage(const std::string& unpacked, std::string* file) {
  std::string stream;
  if (!Compress(unpacked, &stream)) return false;
  *file =
      PackageHeader(static_cast<uint32_t>(unpacked.size()), static_cast<uint32_t>(stream.size())) +
      stream;
  return true;
}

}  // namespace qdbupd::qdbpack
