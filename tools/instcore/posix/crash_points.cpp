#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "crash_points.h"

namespace qdbupd::instcore {

void CrashPoint() {
  static long remaining = [] {
    const char* value = std::getenv("QDBUPD_INSTCORE_CRASH_AT");
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  if (remaining > 0 && --remaining == 0) {
    kill(getpid(), SIGKILL);
    _exit(137);  // not reached
  }
}

}  // namespace qdbupd::instcore
