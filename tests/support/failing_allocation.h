// The allocation-failure tests' own definitions of the readers' allocation
// functions (base/allocation.h), linked in their place: every allocation is
// counted, and the n-th can be made to fail.  failing_new.cpp puts operator
// new into the same count.

#ifndef QDBUPD_TESTS_SUPPORT_FAILING_ALLOCATION_H_
#define QDBUPD_TESTS_SUPPORT_FAILING_ALLOCATION_H_

#include <cstdint>

namespace qdbupd {

// Makes the n-th allocation from now on fail (1: the next one), counting
// every AllocateBytes and AllocateZeroedBytes and whatever else asks
// AllocationMustFail (operator new); 0 makes none fail.
void FailNthAllocation(uint64_t n);

// The allocations counted since the last FailNthAllocation.
uint64_t AllocationsCounted();

// Counts one allocation; true when it is the one that must fail.
bool AllocationMustFail();

}  // namespace qdbupd

#endif  // QDBUPD_TESTS_SUPPORT_FAILING_ALLOCATION_H_
