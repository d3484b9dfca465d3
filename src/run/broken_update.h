// The report of an update whose program could not run at all: the update
// archive that carries it could not unpack or start it.  Part of the report
// library (qdbupd_report), so that the archive's plug-in links the command
// line and the report without the stages of a run.

#ifndef QDBUPD_RUN_BROKEN_UPDATE_H_
#define QDBUPD_RUN_BROKEN_UPDATE_H_

#include "platform/platform.h"

namespace qdbupd {

// Shows PackageBroken's message unless commandTail asks for silence, in
// the language that a run with that command tail would choose, from the
// string table of module.  Returns PackageBroken (OutOfMemory when not even
// the message could be made).
int ReportBrokenUpdate(platform::ModuleHandle module, const char* commandTail);

}  // namespace qdbupd

#endif  // QDBUPD_RUN_BROKEN_UPDATE_H_
