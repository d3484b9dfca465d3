// Points of the reference library's work, between any two of its writes
// or renames, where the fault test kills the update: in the tests' build of
// the library (QDBUPD_INSTCORE_CRASH_POINTS), the environment variable
// QDBUPD_INSTCORE_CRASH_AT=n ends the process at the n-th point, as SIGKILL
// would.  The library that ships has none.

#ifndef QDBUPD_TOOLS_INSTCORE_CRASH_POINTS_H_
#define QDBUPD_TOOLS_INSTCORE_CRASH_POINTS_H_

namespace qdbupd::instcore {

#if defined(QDBUPD_INSTCORE_CRASH_POINTS)
void CrashPoint();
#else
inline void CrashPoint() {}
#endif

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_CRASH_POINTS_H_
