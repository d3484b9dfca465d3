// qdbpack: builds product package files for an update and shows what a
// package holds and whether qdbupd would accept it.
//
//   qdbpack build -o FILE --part TYPE:NAME:VERSION ... [--refuse BUILD ...]
//   qdbpack show [--format text|tsv] FILE
//   qdbpack version VERSION
//   qdbpack editions
//
// show --format tsv, version and editions answer scripts in fields.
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

#include "install/installation.h"
#include "install/part_records.h"
#include "package/package_format.h"
#include "package/product_package.h"
#include "package_writer.h"
#include "platform/hex_number.h"
#include "tool_commands.h"
#include "tool_files.h"

namespace qdbupd::qdbpack {
namespace {

constexpr int kExitFine = 0;
constexpr int kExitDamaged = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: qdbpack build -o FILE --part TYPE:NAME:VERSION ... [--refuse BUILD ...]\n"
    "       qdbpack show [--format text|tsv] FILE\n"
    "       qdbpack version VERSION\n"
    "       qdbpack editions\n"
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
    "usage: qdbpack show [--format text|tsv] FILE\n"
    "\n"
    "Prints the header sizes, every chunk with its offset, tag and length, the\n"
    "parts with their versions and the refused setup builds.  For a package\n"
    "that qdbupd would refuse it says where and why.\n"
    "\n"
    "  --format text  for people (the default)\n"
    "  --format tsv   for scripts: one record a line, its fields separated by\n"
    "                 tabs, the record's name first:\n"
    "      header   FILE_BYTES  U  P\n"
    "      chunk    DEPTH  OFFSET  TAG  LENGTH        (one for each chunk)\n"
    "      part     TYPE  NAME  VERSION  USE          (one for each part)\n"
    "      refused  BUILD                             (one for each build)\n"
    "      verdict  read|refused  REASON              (last; REASON empty\n"
    "                                                  when read)\n"
    "    VERSION is shown as qdbupd shows it (a qdb version 12AB35-01, a setup\n"
    "    build in decimal, others 0x-hexadecimal), empty when the part has\n"
    "    none; USE is offered (qdb, setup), ignored (program, news) or\n"
    "    unknown (no such type).  Nothing else is printed.\n"
    "Exit codes: 0 qdbupd reads the package whole, 1 it is damaged or cannot\n"
    "be read, 2 bad usage.\n";

const char kVersionHelp[] =
    "usage: qdbpack version VERSION\n"
    "\n"
    "Prints a QDB version (as --part qdb takes it: decimal, 0x-hexadecimal or\n"
    "as shown, 12AB35-01) in three forms, separated by tabs: as qdbupd shows it,\n"
    "as a 0x-hexadecimal number, and as the four numbers of a Windows version,\n"
    "one for each byte:\n"
    "    12AB35-01\t0x12AB3501\t18.171.53.1\n"
    "Exit codes: 0 printed, 2 bad usage or no version.\n";

const char kEditionsHelp[] =
    "usage: qdbpack editions\n"
    "\n"
    "Prints the editions that an update carries a package file for, as qdbupd\n"
    "knows them, one a line: the edition's product code, a tab, its package\n"
    "file.  An OEM installation's product code is oem.\n"
    "Exit codes: 0 printed, 2 bad usage.\n";

// Prints the message and the whole usage text to standard error, and returns the usage exit code
// so that callers can return its result directly.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "qdbpack: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

// Decimal, 0x-hexadecimal, or (when displayForm) "XXXXXX-XX", each within
// 32 bits.
bool ParseNumber(const std::string& text, bool displayForm, uint32_t* value) {
  // Worked cases: "12AB35-01" in display form gives 0x12AB3501. "0x1F" gives 31. "4294967295" is
  // accepted, and "4294967296" is refused by the range check. "0x" alone is only two characters,
  // so it falls to the decimal branch and fails on 'x'.
  if (text.empty()) return false;
  uint64_t number = 0;
  const std::string_view view = text;
  // Only a nine-character text with '-' at index 6 takes this branch. Without displayForm,
  // "12AB35-01" goes on to the decimal branch and is refused at the '-'.
  if (displayForm && text.size() == 9 && text[6] == '-') {
    uint64_t high = 0;
    uint64_t low = 0;
    // Accepted only when ScanHexDigits reports 6 for the six-character head and 2 for the
    // two-character tail. Anything shorter is refused rather than padded.
    if (ScanHexDigits(view.substr(0, 6), &high) != 6 || ScanHexDigits(view.substr(7), &low) != 2) {
      return false;
    }
    *value = static_cast<uint32_t>(high << 8 | low);
    return true;
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // At most ten characters, "0x" plus eight digits, so the value always fits 32 bits. Every
    // character after the prefix must be scanned as a digit.
    if (text.size() > 10 || ScanHexDigits(view.substr(2), &number) != text.size() - 2) {
      return false;
    }
  } else {
    // Ten decimal digits peak at 9999999999, which fits the 64-bit accumulator, so the loop cannot
    // overflow before the 32-bit check below.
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

// Formats a part's version the way show reports it. Qdb versions go through FormatQdbVersion,
// setup builds are printed as signed decimal, and every other kind is printed as eight uppercase
// hex digits.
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

// Options may come in any order and each consumes the next argument. A repeated -o keeps the last
// file. --part and --refuse append, so parts keep their command-line order in the package.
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
    // Checked before the value is taken, so an unknown word is reported as such and not as a
    // missing value.
    if (arg != "-o" && arg != "--part" && arg != "--refuse") {
      return UsageError("build: unknown argument '" + arg + "'");
    }
    if (i + 1 >= args.size()) return UsageError("build: " + arg + " wants a value");
    const std::string& value = args[++i];
    if (arg == "-o") {
      if (value.empty()) return UsageError("build: -o wants a file name");
      output = value;
    } else if (arg == "--part") {
      // Splitting at the first and last colon lets NAME itself hold colons. For example,
      // "qdb:a:b:0x10" gives type "qdb", name "a:b" and version "0x10". A value with a single
      // colon is refused.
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
      // Only a qdb part accepts the "XXXXXX-XX" display form. Other part types take decimal or
      // 0x-hex only.
      if (!ParseNumber(value.substr(last + 1), kind == kPartQdb, &version)) {
        return UsageError("build: '" + value.substr(last + 1) + "' is not a version");
      }
      // The parsed 32-bit pattern is stored unchanged in the signed field, so 0xFFFFFFFF becomes
      // -1.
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
    // Program and news parts may appear any number of times, including none. Only qdb and setup
    // are counted.
    int count = 0;
    for (const PartSpec& part : parts) count += PartKindFromName(part.type) == kind;
    if (count != 1) {
      return UsageError(std::string("build: give exactly one ") + PartKindName(kind) + " part (" +
                        std::to_string(count) + " given)");
    }
  }

  std::string file;
  // Chunks are laid out and compressed in memory first, and the output file is touched only when
  // that succeeds.
  if (!PackPackage(PackageChunks(parts, refused), &file)) {
    std::fprintf(stderr, "qdbpack: not enough memory to compress the package\n");
    return kExitDamaged;
  }
  std::string error;
  // Called with its defaults here. The build help promises the file appears whole or not at all
  // and that an existing file keeps its permissions.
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
  // inflateInit requires the zero-initialised zalloc, zfree and opaque fields that the
  // value-initialisation supplies.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "zlib cannot start";
  unsigned char scratch[16384];
  // zlib's next_in is non-const, but inflate only reads from it, so the string is not changed.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result;
  // Output is thrown away. The scratch buffer is reused on each pass, and only total_out is
  // watched, so a large U costs no more than 16 KiB.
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
  // Runs on every path after a successful inflateInit, so zlib's state is released whatever the
  // verdict.
  inflateEnd(&stream);
  return why;
}

// What the reader met in a package, in the order it met it, and its
// refusal in words.
class ShowObserver : public PackageObserver {
 public:
  // One chunk as reported by OnChunk. Depth 0 is a chunk of the unpacked data and deeper ones are
  // nested inside a PART; depth drives the indentation in the text report.
  struct Chunk {
    int depth;
    uint32_t offset;
    uint32_t tag;
    uint32_t length;
  };
  struct Part {
    std::string type;
    std::string name;
    std::string version;  // empty: none
    // Points at one of three string literals chosen in OnPart, so it needs no ownership.
    const char* use;      // offered, ignored or unknown
  };

  // The path is kept only so that StreamFailure can reread the packed bytes when the stream is
  // refused.
  explicit ShowObserver(std::string path) : path_(std::move(path)) {}

  // The three sizes are also what StreamFailure later uses to cut the packed block and to bound
  // the inflate. This callback has to precede a stream refusal for those numbers to be meaningful.
  void OnHeader(uint32_t fileSize, uint32_t unpackedSize, uint32_t packedSize) override {
    hasHeader_ = true;
    fileSize_ = fileSize;
    unpackedSize_ = unpackedSize;
    packedSize_ = packedSize;
  }
  void OnUnpacked(uint32_t size) override {
    hasUnpacked_ = true;
    unpacked_ = size;
  }
  void OnChunk(int depth, uint32_t offset, uint32_t tag, uint32_t length) override {
    chunks_.push_back({depth, offset, tag, length});
  }
  void OnRefusedBuild(uint32_t build) override { refused_.push_back(build); }
  void OnPart(PartKind kind, const std::string& type, const std::string& name, bool hasVersion,
              int32_t version) override {
    // qdb and setup are the only known types left after the first two tests, so they are reported
    // as offered.
    const char* use = kind == kPartNone                           ? "unknown"
                      : kind == kPartProgram || kind == kPartNews ? "ignored"
                                                                  : "offered";
    parts_.push_back({type, name, hasVersion ? VersionText(kind, version) : "", use});
  }
  // Only the last refusal is kept. The reason is turned into words at once, while the header sizes
  // needed for a stream failure are already stored.
  void OnRefusal(const PackageRefusal& refusal) override { reason_ = Words(refusal); }

  // The report for people.
  void PrintText() const {
    if (hasHeader_) {
      // Widened to 64 bits because the header size plus a P near 0xFFFFFFFF would overflow 32
      // bits.
      const uint64_t payloadEnd = uint64_t{package_format::kHeaderSize} + packedSize_;
      std::printf("file: %u bytes\nheader: %u bytes, U %u (unpacked size), P %u (packed size)\n",
                  fileSize_, package_format::kHeaderSize, unpackedSize_, packedSize_);
      // For example, a 1000-byte file whose header plus P reaches 1024 reports 24 bytes that read
      // as zeros. A 1100-byte file reports 76 bytes that are not read.
      if (payloadEnd > fileSize_) {
        std::printf("payload: the file ends %llu bytes before the end of P; they read as zeros\n",
                    static_cast<unsigned long long>(payloadEnd - fileSize_));
      } else if (payloadEnd < fileSize_) {
        std::printf("payload: %llu bytes after it are not read\n",
                    static_cast<unsigned long long>(fileSize_ - payloadEnd));
      }
    }
    if (hasUnpacked_) {
      std::printf("unpacked: %u bytes\nchunks (offset in the unpacked data, tag, length):\n",
                  unpacked_);
    }
    for (const Chunk& chunk : chunks_) {
      // The empty string padded to depth*2 columns indents nested chunks. The offset is
      // left-aligned in ten columns so that the tags line up.
      std::printf("  %*s%-10u %s %u\n", chunk.depth * 2, "", chunk.offset,
                  package_format::TagText(chunk.tag).text, chunk.length);
    }
    std::printf("parts:\n");
    if (parts_.empty()) std::printf("  (none)\n");
    for (const Part& part : parts_) {
      std::printf("  %s: name \"%s\", version %s%s\n",
                  part.type.empty() ? "(no type)" : part.type.c_str(), part.name.c_str(),
                  part.version.empty() ? "(none)" : part.version.c_str(),
                  std::string(part.use) == "unknown"   ? " (no such part type: ignored)"
                  : std::string(part.use) == "ignored" ? " (not updated: ignored)"
                                                       : "");
    }
    std::printf("refused setup builds:");
    if (refused_.empty()) std::printf(" (none)");
    for (size_t i = 0; i < refused_.size(); ++i) {
      std::printf("%s %u", i ? "," : "", refused_[i]);
    }
    std::printf("\n");
  }

  // The same records for scripts, tab-separated (kShowHelp).  A tab or line
  // break inside a field becomes a space, so that every record stays one
  // line of whole fields.
  void PrintFields(bool read) const {
    if (hasHeader_) std::printf("header\t%u\t%u\t%u\n", fileSize_, unpackedSize_, packedSize_);
    for (const Chunk& chunk : chunks_) {
      std::printf("chunk\t%d\t%u\t%s\t%u\n", chunk.depth, chunk.offset,
                  Field(package_format::TagText(chunk.tag).text).c_str(), chunk.length);
    }
    for (const Part& part : parts_) {
      std::printf("part\t%s\t%s\t%s\t%s\n", Field(part.type).c_str(), Field(part.name).c_str(),
                  part.version.c_str(), part.use);
    }
    for (uint32_t build : refused_) std::printf("refused\t%u\n", build);
    // The verdict line is always printed last, even when nothing else was. Its reason field is
    // left empty for a package that was read.
    std::printf("verdict\t%s\t%s\n", read ? "read" : "refused",
                read ? "" : Field(Reason()).c_str());
  }

  // Falls back to a generic phrase when the reader failed without calling OnRefusal.
  std::string Reason() const { return reason_.empty() ? "it cannot be read" : reason_; }

 private:
  // Takes the text by value so the caller's string is untouched.
  static std::string Field(std::string text) {
    for (char& c : text) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
  }

  std::string Words(const PackageRefusal& refusal) const {
    // The offset prefix and the tag text are built for every case, though only some of the
    // messages use them.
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
    // Reached only for a reason value that no case names, and it reports the raw number instead.
    return "reason " + number(static_cast<uint32_t>(refusal.reason));
  }

  // What zlib says of the packed block, read again from the file.
  std::string StreamFailure() const {
    std::string file;
    std::string error;
    if (!tools::ReadInputFile(path_, &file, &error)) return error;
    // substr returns fewer than packedSize_ bytes when the file ends early, and resize then pads
    // with zeros. A file no longer than its header gives P zero bytes.
    std::string packed = file.size() > package_format::kHeaderSize
                             ? file.substr(package_format::kHeaderSize, packedSize_)
                             : std::string();
    packed.resize(packedSize_, '\0');
    return ZlibFailure(packed, unpackedSize_);
  }

  std::string path_;
  bool hasHeader_ = false;
  uint32_t fileSize_ = 0;
  uint32_t unpackedSize_ = 0;
  uint32_t packedSize_ = 0;
  bool hasUnpacked_ = false;
  uint32_t unpacked_ = 0;
  std::vector<Chunk> chunks_;
  std::vector<Part> parts_;
  std::vector<uint32_t> refused_;
  std::string reason_;
};

// Any argument beginning with '-' is taken as an option, so a FILE name cannot start with '-'.
// Exactly one FILE is accepted.
int Show(const std::vector<std::string>& args) {
  std::string path;
  bool fields = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kShowHelp, stdout);
      return kExitFine;
    }
    if (arg == "--format") {
      // The value is checked before it is consumed, so a missing or wrong value gives the same
      // message.
      if (i + 1 >= args.size() || (args[i + 1] != "text" && args[i + 1] != "tsv")) {
        return UsageError("show: --format is text or tsv");
      }
      fields = args[++i] == "tsv";
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("show: unknown option '" + arg + "'");
    } else if (!path.empty()) {
      return UsageError("show: one FILE only");
    } else {
      path = arg;
    }
  }
  if (path.empty()) return UsageError("show: FILE is missing");

  ShowObserver observer(path);
  PartTable parts;
  bool refused = false;
  // The reader fills both the observer and the part table. A status of 0 means the package was
  // read whole, and any other status counts as damaged for the exit code.
  const SetupStatus status = ReadProductPackage(path, &parts, &refused, &observer);
  if (fields) {
    // The tsv output returns here, so the notes below are never mixed into the fields.
    observer.PrintFields(status == 0);
    return status == 0 ? kExitFine : kExitDamaged;
  }
  std::printf("%s\n", path.c_str());
  observer.PrintText();
  if (status != 0) {
    std::printf("qdbupd refuses this package: %s\n", observer.Reason().c_str());
    return kExitDamaged;
  }
  std::printf("qdbupd reads this package whole\n");
  // A package built by build always has both versions, because it demands one qdb and one setup
  // part. These notes matter for packages made some other way.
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

// Help is recognised only as the sole argument. Any other count of arguments is a usage error.
int Version(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kVersionHelp, stdout);
    return kExitFine;
  }
  if (args.size() != 1) return UsageError("version: one VERSION, please");
  uint32_t version = 0;
  if (!ParseNumber(args[0], true, &version)) {
    return UsageError("version: '" + args[0] + "' is not a version");
  }
  // The four Windows numbers are the bytes from high to low. For example, 4660 (0x00001234) prints
  // 0.0.18.52.
  std::printf("%s\t0x%08X\t%u.%u.%u.%u\n", FormatQdbVersion(static_cast<int32_t>(version)).c_str(),
              version, version >> 24, (version >> 16) & 0xFFu, (version >> 8) & 0xFFu,
              version & 0xFFu);
  return kExitFine;
}

int Editions(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kEditionsHelp, stdout);
    return kExitFine;
  }
  if (!args.empty()) return UsageError("editions takes no arguments");
  // Lists the table in its stored order, one tab-separated line per entry.
  for (const EditionPackage& edition : kEditionPackages) {
    std::printf("%s\t%s\n", edition.product, edition.fileName);
  }
  return kExitFine;
}

}  // namespace
}  // namespace qdbupd::qdbpack

int main(int argc, char** argv) {
  using namespace qdbupd::qdbpack;
  // Each subcommand receives the arguments that follow its name and returns the process exit code.
  return qdbupd::tools::RunToolCommand(
      argc, argv, "qdbpack", kUsage,
      {{"build", Build}, {"show", Show}, {"version", Version}, {"editions", Editions}});
}
