// qdbpack: builds product package files for an update and shows what a
// package holds and whether qdbupd would accept it.
//
//   qdbpack build -o FILE --part TYPE:NAME:VERSION ... [--refuse BUILD ...]
//   qdbpack show FILE
//
// Exit codes: 0 fine, 1 a damaged or unreadable package (or an output file
// that cannot be written), 2 bad usage.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install/part_records.h"
#include "output_file.h"
#include "package/package_format.h"
#include "package/product_package.h"
#include "package_writer.h"
#include "platform/hex_number.h"
#include "tool_commands.h"

namespace qdbupd::qdbpack {
namespace {

constexpr int kExitFine = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: qdbpack build -o FILE --part TYPE:NAME:VERSION ... [--refuse BUILD ...]\n"
    "       qdbpack show FILE\n"
    "       qdbpack COMMAND --help\n";

const char kBuildHelp[] =
    "usage: qdbpack build -o FILE --part TYPE:NAME:VERSION ... [--refuse BUILD ...]\n"
    "\n"
    "Writes a product package file: a FORB chunk with the refused setup builds\n"
    "(when any are given), then one PART chunk per --part in the order given,\n"
    "zlib-compressed behind the package header.\n"
    "\n"
    "  -o FILE          the package file to write; it appears whole or not at all\n"
    "                   (an existing file, or the file a link names, is replaced\n"
    "                   and keeps its permissions)\n"
    "  --part T:N:V     a part: TYPE program, qdb, news or setup; NAME; VERSION;\n"
    "                   exactly one qdb and one setup part are needed\n"
    "  --refuse BUILD   an installed setup build that this update refuses\n"
    "\n"
    "VERSION and BUILD are decimal or 0x-hexadecimal 32-bit numbers; a qdb\n"
    "version may also be written as shown, six and two hex digits: 12AB35-01.\n"
    "Exit codes: 0 written, 1 the file cannot be written, 2 bad usage.\n";

const char kShowHelp[] =
    "usage: qdbpack show FILE\n"
    "\n"
    "Prints the header sizes, every chunk with its offset, tag and length, the\n"
    "parts with their versions and the refused setup builds.  For a package\n"
    "that qdbupd would refuse it says where and why.\n"
    "Exit codes: 0 qdbupd reads the package whole, 1 it is damaged or cannot\n"
    "be read, 2 bad usage.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "qdbpack: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

// Decimal, 0x-hexadecimal, or (when displayForm) "XXXXXX-XX", each within
// 32 bits.
bool ParseNumber(const std::string& text, bool displayForm, uint32_t* value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  const std::string_view view = text;
  if (displayForm && text.size() == 9 && text[6] == '-') {
    uint64_t high = 0;
    uint64_t low = 0;
    if (ScanHexDigits(view.substr(0, 6), &high) != 6 || ScanHexDigits(view.substr(7), &low) != 2) {
      return false;
    }
    *value = static_cast<uint32_t>(high << 8 | low);
    return true;
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() > 10 || ScanHexDigits(view.substr(2), &number) != text.size() - 2) {
      return false;
    }
  } else {
    if (text.size() > 10) return false;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

std::string VersionText(PartKind kind, int32_t version) {
  char text[32];
  const uint32_t bits = static_cast<uint32_t>(version);
  if (kind == kPartQdb) {
    return FormatQdbVersion(version);
  } else if (kind == kPartSetup) {
    std::snprintf(text, sizeof text, "%d", version);
  } else {
    std::snprintf(text, sizeof text, "0x%08X", bits);
  }
  return text;
}

int Build(const std::vector<std::string>& args) {
  std::string output;
  std::vector<PartSpec> parts;
  std::vector<uint32_t> refused;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kBuildHelp, stdout);
      return kExitFine;
    }
    if (arg != "-o" && arg != "--part" && arg != "--refuse") {
      return UsageError("build: unknown argument '" + arg + "'");
    }
    if (i + 1 >= args.size()) return UsageError("build: " + arg + " wants a value");
    const std::string& value = args[++i];
    if (arg == "-o") {
      if (value.empty()) return UsageError("build: -o wants a file name");
      output = value;
    } else if (arg == "--part") {
      const size_t first = value.find(':');
      const size_t last = value.rfind(':');
      if (first == std::string::npos || first == last) {
        return UsageError("build: --part wants TYPE:NAME:VERSION, not '" + value + "'");
      }
      PartSpec part{value.substr(0, first), value.substr(first + 1, last - first - 1), 0};
      const PartKind kind = PartKindFromName(part.type);
      if (kind == kPartNone) {
        return UsageError("build: unknown part type '" + part.type +
                          "' (program, qdb, news or setup)");
      }
      if (part.name.empty()) return UsageError("build: the part '" + value + "' has no name");
      uint32_t version = 0;
      if (!ParseNumber(value.substr(last + 1), kind == kPartQdb, &version)) {
        return UsageError("build: '" + value.substr(last + 1) + "' is not a version");
      }
      part.version = static_cast<int32_t>(version);
      parts.push_back(part);
    } else {
      uint32_t build = 0;
      if (!ParseNumber(value, false, &build)) {
        return UsageError("build: '" + value + "' is not a setup build");
      }
      refused.push_back(build);
    }
  }
  if (output.empty()) return UsageError("build: -o FILE is missing");
  // The run compares the offered qdb version and setup build with the
  // installed ones: a package needs exactly one of each.
  for (PartKind kind : {kPartQdb, kPartSetup}) {
    int count = 0;
    for (const PartSpec& part : parts) count += PartKindFromName(part.type) == kind;
    if (count != 1) {
      return UsageError(std::string("build: give exactly one ") + PartKindName(kind) + " part (" +
                        std::to_string(count) + " given)");
    }
  }

  std::string file;
  if (!PackPackage(PackageChunks(parts, refused), &file)) {
    std::fprintf(stderr, "qdbpack: not enough memory to compress the package\n");
    return kExitDamaged;
  }
  std::string error;
  if (!tools::WriteOutputFile(output, file, &error)) {
    std::fprintf(stderr, "qdbpack: %s\n", error.c_str());
    return kExitDamaged;
  }
  return kExitFine;
}

// Why zlib refused the package's stream, in zlib's own words: the stream is
// unpacked again into a scratch buffer to see where it stops.  packed holds
// the P bytes as the reader took them (zeros past the end of the file).
std::string ZlibFailure(const std::string& packed, uint32_t unpackedSize) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "zlib cannot start";
  unsigned char scratch[16384];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result;
  do {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    result = inflate(&stream, Z_NO_FLUSH);
  } while (result == Z_OK && stream.total_out <= unpackedSize);
  std::string why;
  if (result == Z_STREAM_END || stream.total_out > unpackedSize) {
    why = "it unpacks to more than U bytes";
  } else if (result == Z_BUF_ERROR) {
    why = "the stream is cut short";
  } else {
    why = stream.msg ? stream.msg : zError(result);
  }
  inflateEnd(&stream);
  return why;
}

// Prints what the reader meets as it meets it, and puts its refusal into
// words.
class ShowObserver : public PackageObserver {
 public:
  explicit ShowObserver(std::string path) : path_(std::move(path)) {}

  void OnHeader(uint32_t fileSize, uint32_t unpackedSize, uint32_t packedSize) override {
    unpackedSize_ = unpackedSize;
    packedSize_ = packedSize;
    const uint64_t payloadEnd = uint64_t{package_format::kHeaderSize} + packedSize;
    std::printf("file: %u bytes\nheader: %u bytes, U %u (unpacked size), P %u (packed size)\n",
                fileSize, package_format::kHeaderSize, unpackedSize, packedSize);
    if (payloadEnd > fileSize) {
      std::printf("payload: the file ends %llu bytes before the end of P; they read as zeros\n",
                  static_cast<unsigned long long>(payloadEnd - fileSize));
    } else if (payloadEnd < fileSize) {
      std::printf("payload: %llu bytes after it are not read\n",
                  static_cast<unsigned long long>(fileSize - payloadEnd));
    }
  }
  void OnUnpacked(uint32_t size) override {
    std::printf("unpacked: %u bytes\nchunks (offset in the unpacked data, tag, length):\n", size);
  }
  void OnChunk(int depth, uint32_t offset, uint32_t tag, uint32_t length) override {
    std::printf("  %*s%-10u %s %u\n", depth * 2, "", offset, package_format::TagText(tag).text,
                length);
  }
  void OnRefusedBuild(uint32_t build) override { refused_.push_back(build); }
  void OnPart(PartKind kind, const std::string& type, const std::string& name, bool hasVersion,
              int32_t version) override {
    std::string line = "  " + (type.empty() ? std::string("(no type)") : type) + ": name \"" +
                       name + "\", version " + (hasVersion ? VersionText(kind, version) : "(none)");
    if (kind == kPartNone)
      line += " (no such part type: ignored)";
    else if (kind == kPartProgram || kind == kPartNews)
      line += " (not updated: ignored)";
    parts_.push_back(line);
  }
  void OnRefusal(const PackageRefusal& refusal) override { reason_ = Words(refusal); }

  void PrintSummary() const {
    std::printf("parts:\n");
    if (parts_.empty()) std::printf("  (none)\n");
    for (const std::string& line : parts_) std::printf("%s\n", line.c_str());
    std::printf("refused setup builds:");
    if (refused_.empty()) std::printf(" (none)");
    for (size_t i = 0; i < refused_.size(); ++i) {
      std::printf("%s %u", i ? "," : "", refused_[i]);
    }
    std::printf("\n");
  }
  const std::string& reason() const { return reason_; }

 private:
  std::string Words(const PackageRefusal& refusal) const {
    const std::string at = "offset " + std::to_string(refusal.offset) + ": ";
    const std::string tag = package_format::TagText(refusal.tag).text;
    const auto number = [](uint32_t value) { return std::to_string(value); };
    switch (refusal.reason) {
      case RefusalReason::kCannotOpen:
        return "the file cannot be opened (error " + number(refusal.value) + ")";
      case RefusalReason::kShorterThanHeader:
        return "the file is shorter than its " + number(refusal.value) + "-byte header";
      case RefusalReason::kWrongMagic:
        return at + "the magic is not \"" + package_format::kMagic + "\"";
      case RefusalReason::kNoMemoryForUnpacked:
        return at + "no memory for the " + number(refusal.value) + " bytes of U";
      case RefusalReason::kNoMemoryForPacked:
        return at + "no memory for the " + number(refusal.value) + " bytes of P";
      case RefusalReason::kStreamDoesNotUnpack:
        return at + "the zlib stream does not unpack: " + StreamFailure();
      case RefusalReason::kChunkHeaderCutShort:
        return at + number(refusal.left) +
               (refusal.insidePart ? " bytes inside PART, too few for a chunk"
                                   : " bytes at the end, too few for a chunk");
      case RefusalReason::kChunkPastEnd:
        return at + tag + " of " + number(refusal.value) + " bytes runs past the end of " +
               (refusal.insidePart ? "its PART" : "the data") + " (" + number(refusal.left) +
               " bytes left)";
      case RefusalReason::kVersionSizeWrong:
        return at + "VERS of " + number(refusal.value) + " bytes, not " +
               number(package_format::kVersionSize);
      case RefusalReason::kPartWithoutName:
        return "PART at offset " + number(refusal.offset) + " has no NAME";
      case RefusalReason::kPartWithoutVersion:
        return "PART at offset " + number(refusal.offset) + " has no VERS";
      case RefusalReason::kOutOfMemory:
        return "memory ran out while the chunks were read";
    }
    return "reason " + number(static_cast<uint32_t>(refusal.reason));
  }

  // What zlib says of the packed block, read again from the file.
  std::string StreamFailure() const {
    std::string file;
    std::string error;
    if (!tools::ReadInputFile(path_, &file, &error)) return error;
    std::string packed = file.size() > package_format::kHeaderSize
                             ? file.substr(package_format::kHeaderSize, packedSize_)
                             : std::string();
    packed.resize(packedSize_, '\0');
    return ZlibFailure(packed, unpackedSize_);
  }

  std::string path_;
  uint32_t unpackedSize_ = 0;
  uint32_t packedSize_ = 0;
  std::vector<std::string> parts_;
  std::vector<uint32_t> refused_;
  std::string reason_;
};

int Show(const std::vector<std::string>& args) {
  std::string path;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kShowHelp, stdout);
      return kExitFine;
    }
    if (!arg.empty() && arg[0] == '-') return UsageError("show: unknown option '" + arg + "'");
    if (!path.empty()) return UsageError("show: one FILE only");
    path = arg;
  }
  if (path.empty()) return UsageError("show: FILE is missing");

  std::printf("%s\n", path.c_str());
  ShowObserver observer(path);
  PartTable parts;
  bool refused = false;
  const SetupStatus status = ReadProductPackage(path, &parts, &refused, &observer);
  observer.PrintSummary();
  if (status != 0) {
    std::printf("qdbupd refuses this package: %s\n",
                observer.reason().empty() ? "it cannot be read" : observer.reason().c_str());
    return kExitDamaged;
  }
  std::printf("qdbupd reads this package whole\n");
  if (parts.qdb.offeredVersion == kNoVersion) {
    std::printf(
        "note: it offers no qdb version, so every run ends \"already up to "
        "date\" or \"older\"\n");
  }
  if (parts.setup.offeredVersion == kNoVersion) {
    std::printf(
        "note: it offers no setup build, so every run ends \"program too "
        "new\"\n");
  }
  return kExitFine;
}

}  // namespace
}  // namespace qdbupd::qdbpack

int main(int argc, char** argv) {
  using namespace qdbupd::qdbpack;
  return qdbupd::tools::RunToolCommand(argc, argv, "qdbpack", kUsage,
                                       {{"build", Build}, {"show", Show}});
}
