#include "run/broken_update.h"

#include <new>

#include "base/run_options.h"
#include "base/run_state.h"
#include "install/part_records.h"
#include "run/command_line.h"
#include "run/outcome_report.h"

namespace qdbupd {

int ReportBrokenUpdate(platform::ModuleHandle module, const char* commandTail) {
  RunOptions options;
  options.messageLanguage = DefaultMessageLanguage();
  try {
    ParseCommandLine(commandTail ? commandTail : "", &options);
    RunState state;
    state.outcome = PackageBroken;
    return ShowOutcome(module, state, options, PartTable());
  } catch (const std::bad_alloc&) {
    return ShowOutOfMemory(module, options);
  }
}

}  // namespace qdbupd
