#include "base/allocation.h"

#include <cstdlib>

#include "platform/platform.h"

namespace qdbupd {

namespace {

// One run is one thread: plain counters suffice.
uint64_t counted = 0;
uint64_t failAt = 0;

// Blocks from this size on are filled faster on large pages.
constexpr size_t kLargeBlock = 4u << 20;

void* Prepared(void* block, size_t size) {
  if (block != nullptr && size >= kLargeBlock) platform::PreferLargePages(block, size);
  return block;
}

}  // namespace

bool AllocationMustFail() {
  ++counted;
  return failAt != 0 && counted == failAt;
}

void FailNthAllocation(uint64_t n) {
  counted = 0;
  failAt = n;
}

uint64_t AllocationsCounted() { return counted; }

void* AllocateBytes(size_t size) {
  if (AllocationMustFail()) return nullptr;
  return Prepared(std::malloc(size == 0 ? 1 : size), size);
}

void* AllocateZeroedBytes(size_t size) {
  if (AllocationMustFail()) return nullptr;
  return Prepared(std::calloc(size == 0 ? 1 : size, 1), size);
}

void ReleaseBytes(const void* block) { std::free(const_cast<void*>(block)); }

}  // namespace qdbupd
