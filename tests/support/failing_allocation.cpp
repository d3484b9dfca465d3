// Linked into the allocation-failure tests in place of the product's
// allocation functions (src/base/allocation.cpp): an object file of the
// test wins over the library's, which is then never linked.  All three are
// defined here, so nothing pulls the library's in beside them.

#include "support/failing_allocation.h"

#include <cstdlib>

#include "base/allocation.h"

namespace qdbupd {

namespace {

// One run is one thread: plain counters suffice.
uint64_t counted = 0;
uint64_t failAt = 0;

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
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateZeroedBytes(size_t size) {
  if (AllocationMustFail()) return nullptr;
  return std::calloc(size == 0 ? 1 : size, 1);
}

void ReleaseBytes(const void* block) { std::free(const_cast<void*>(block)); }

}  // namespace qdbupd
