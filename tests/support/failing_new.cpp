// Linked into the allocation-failure tests only: operator new asks the same
// injection as the readers' allocation function, so "the n-th allocation
// fails" covers every allocation of the code under test.

#include <cstdlib>
#include <new>

#include "support/failing_allocation.h"

namespace {

void* Take(std::size_t size) {
  if (qdbupd::AllocationMustFail()) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* TakeNoThrow(std::size_t size) noexcept {
  if (qdbupd::AllocationMustFail()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TakeNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TakeNoThrow(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
