// Large pages for large blocks.

#include <sys/mman.h>

#include <cstdint>

#include "platform/platform.h"

namespace qdbupd::platform {

void PreferLargePages(void* block, size_t size) {
  constexpr uintptr_t kLargePage = 2u << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kLargePage - 1);
  if (end > start) {
    (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
}

}  // namespace qdbupd::platform
