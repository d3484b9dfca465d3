#include "base/allocation.h"

#include <cstdlib>

namespace qdbupd {

void* AllocateBytes(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* AllocateZeroedBytes(size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void ReleaseBytes(const void* block) { std::free(const_cast<void*>(block)); }

}  // namespace qdbupd
