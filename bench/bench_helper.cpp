// The benchmarks' package data, and the peak memory of the verification
// and the package read as processes (the resident high-water mark that
// wait4 reports for a child).
//
//   bench_helper make-package OUT.qdu OUT.zlib  a package that unpacks to
//                                              64 MiB, and its zlib stream
//   bench_helper verify QDBSIGN FILE...         qdbsign verify of each file
//   bench_helper package FILE U P               ReadProductPackage of FILE,
//                                              above an idle process

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output_file.h"
#include "package/package_format.h"
#include "package/product_package.h"
#include "package_writer.h"
#include "spawn.h"

namespace {

// The child's peak resident memory in KiB, or -1.
long PeakOf(std::vector<std::string> argv) {
  struct rusage usage {};
  return qdbupd::bench::Spawn(std::move(argv), &usage) < 0 ? -1 : usage.ru_maxrss;
}

// 64 MiB that compresses as a signature database does: records of a name,
// a few fields and a hexadecimal pattern, the patterns pseudo-random.
std::string DatabaseLike() {
  std::string data;
  data.reserve(64u << 20);
  uint32_t x = 20261212;
  const char* const kHex = "0123456789ABCDEF";
  for (uint32_t record = 0; data.size() < (64u << 20); ++record) {
    data += "Sig." + std::to_string(record % 977) + ".Variant-" + std::to_string(record) +
            ";type=pe;offset=*;pattern=";
    for (int i = 0; i < 48; ++i) {
      x = x * 1103515245u + 12345u;
      data += kHex[(x >> 24) & 0xF];
    }
    data += "\n";
  }
  data.resize(64u << 20);
  return data;
}

bool WriteBytes(const char* path, const std::string& bytes) {
  std::string error;
  return qdbupd::tools::WriteOutputFile(path, bytes, &error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "idle") == 0) return 0;
  if (argc == 4 && std::strcmp(argv[1], "make-package") == 0) {
    namespace qdbpack = qdbupd::qdbpack;
    const std::string parts =
        qdbpack::PackageChunks({{"qdb", "qdb", 0x12AB3501}, {"setup", "setup", 1110}}, {});
    const std::string data = DatabaseLike();
    std::string chunks = parts + qdbpack::Chunk("DATA", data.substr(0, data.size() - parts.size() - 8));
    std::string file;
    if (!qdbpack::PackPackage(chunks, &file) || !WriteBytes(argv[2], file) ||
        !WriteBytes(argv[3], file.substr(qdbupd::package_format::kHeaderSize))) {
      return 1;
    }
    std::printf("%zu %zu\n", chunks.size(), file.size() - 24);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "read-package") == 0) {
    qdbupd::PartTable parts;
    bool refused = false;
    return qdbupd::ReadProductPackage(argv[2], &parts, &refused) == 0 ? 0 : 1;
  }
  if (argc >= 4 && std::strcmp(argv[1], "verify") == 0) {
    for (int i = 3; i < argc; ++i) {
      const double peak = PeakOf({argv[2], "verify", "--mode", "signed", argv[i]}) / 1024.0;
      std::printf("peak memory of qdbsign verify %s: %.1f MiB (target: at most 8 MiB: %s)\n",
                  argv[i], peak, peak <= 8 ? "holds" : "MISSED");
    }
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "package") == 0) {
    const long idle = PeakOf({argv[0], "idle"});
    const long read = PeakOf({argv[0], "read-package", argv[2]});
    const double limitMiB = (std::stod(argv[3]) + std::stod(argv[4])) / 1048576.0 + 1;
    const double usedMiB = (read - idle) / 1024.0;
    std::printf("peak memory of the package read above an idle process: %.1f MiB "
                "(target: at most U + P + 1 MiB = %.1f MiB: %s)\n",
                usedMiB, limitMiB, usedMiB <= limitMiB ? "holds" : "MISSED");
    return 0;
  }
  std::fprintf(stderr, "usage: bench_helper make-package OUT.qdu OUT.zlib | read-package FILE |\n"
               "       verify QDBSIGN FILE... | package FILE U P\n");
  return 2;
}
