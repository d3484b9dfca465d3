// The peak memory of the signature verification as a process (the
// resident high-water mark that wait4 reports for a child).
//
//   bench_helper verify QDBSIGN FILE...   qdbsign verify of each file

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spawn.h"

namespace {

// The child's peak resident memory in KiB, or -1.
long PeakOf(std::vector<std::string> argv) {
  struct rusage usage {};
  return qdbupd::bench::Spawn(std::move(argv), &usage) < 0 ? -1 : usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "verify") == 0) {
    for (int i = 3; i < argc; ++i) {
      const double peak = PeakOf({argv[2], "verify", "--mode", "signed", argv[i]}) / 1024.0;
      std::printf("peak memory of qdbsign verify %s: %.1f MiB (target: at most 8 MiB: %s)\n",
                  argv[i], peak, peak <= 8 ? "holds" : "MISSED");
    }
    return 0;
  }
  std::fprintf(stderr, "usage: bench_helper verify QDBSIGN FILE...\n");
  return 2;
}
