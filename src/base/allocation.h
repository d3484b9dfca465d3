// The heap blocks of the readers of outside data: one place that takes
// them, so that a test can make any one of them fail (it links its own
// definitions of these three functions: tests/support/failing_allocation.h).
// A block that cannot be had is a null pointer, never an exception.

#ifndef QDBUPD_BASE_ALLOCATION_H_
#define QDBUPD_BASE_ALLOCATION_H_

#include <cstddef>
#include <memory>

namespace qdbupd {

// size bytes (one at least), uninitialised; null when they cannot be had.
void* AllocateBytes(size_t size);

// size bytes (one at least) of zeros; null when they cannot be had.  Fresh
// pages come zeroed from the system without being touched.
void* AllocateZeroedBytes(size_t size);

// Gives back a block of AllocateBytes or AllocateZeroedBytes; null is fine.
void ReleaseBytes(const void* block);

struct ReleaseBytesDeleter {
  void operator()(const void* block) const { ReleaseBytes(block); }
};

// A block of AllocateBytes, given back when it goes.
using HeapBlock = std::unique_ptr<unsigned char, ReleaseBytesDeleter>;

inline HeapBlock AllocateBlock(size_t size) {
  return HeapBlock(static_cast<unsigned char*>(AllocateBytes(size)));
}

}  // namespace qdbupd

#endif  // QDBUPD_BASE_ALLOCATION_H_
