#include "run/update_run.h"

#include <new>

#include "base/join_path.h"
#include "package/product_package.h"
#include "run/command_line.h"
#include "run/outcome_report.h"
#include "setup/setup_library_call.h"
#include "signature/signature_verify.h"

namespace qdbupd {

namespace {

// The Windows path limit, which the program's own file name keeps to.
constexpr uint32_t kProgramPathCapacity = 260;

}  // namespace

bool DecideVersions(const PartTable& parts, OutcomeCode* outcome) {
  const PartRecord& qdb = parts.qdb;
  if (qdb.offeredVersion <= qdb.installedVersion) {
    *outcome = qdb.offeredVersion == qdb.installedVersion ? AlreadyCurrent : PackageOlder;
    return false;
  }
  // The registry's setup build counts here, not the one in setup.ini.
  if (parts.setup.offeredVersion < parts.installedSetupVersion) {
    *outcome = ProgramTooNew;
    return false;
  }
  return true;
}

namespace {

void RunEachStage(const std::string& commandTail, RunContext* context) {
  context->state = RunState();
  context->options.messageLanguage = DefaultMessageLanguage();

  // A program that is not what its maker signed installs nothing.  The
  // command line is not read yet: the message shows, in the user's
  // language, whatever /silent and /lang say.
  if (VerifyFileSignature(context->programPath, RequireSigned, nullptr) != 0) {
    context->state.outcome = PackageBroken;
    return;
  }

  ParseCommandLine(commandTail, &context->options);

  if (!DiscoverInstallation(context->options, &context->install, &context->parts)) {
    context->state.outcome = NotInstalled;
    return;
  }

  // An edition without a package file leaves the path empty, and an empty
  // path cannot be read.
  if (!context->install.packageFileName.empty()) {
    context->packagePath =
        JoinPath(context->options.storageFolder, context->install.packageFileName);
  }
  const bool packageRead =
      ReadProductPackage(context->packagePath, &context->parts, &context->state.setupRefused) == 0;
  if (context->state.setupRefused) {
    context->state.outcome = NeedsLatestProgram;
    return;
  }
  if (!packageRead) {
    context->state.outcome = PackageBroken;
    return;
  }

  ReadInstalledParts(context->install.setupFolder, &context->parts);

  if (!DecideVersions(context->parts, &context->state.outcome)) return;

  context->state.outcome =
      CallSetupLibrary(context->install.setupFolder, context->options.storageFolder,
                       context->options.oemName, &context->state);
}

}  // namespace

void RunStages(const std::string& commandTail, RunContext* context) {
  // Memory that runs out where no reader answers for it (the token list,
  // a path, a record) ends the run here, not the process.
  try {
    RunEachStage(commandTail, context);
  } catch (const std::bad_alloc&) {
    context->state.outcome = OutOfMemory;
  }
}

int RunUpdate(platform::ModuleHandle module, const char* commandTail) {
  // One run per process: the context lives until the process ends.
  static RunContext context;
  char programPath[kProgramPathCapacity];
  if (platform::OwnModuleFileName(programPath, sizeof programPath) == 0) {
    programPath[0] = '\0';  // verifies as no file at all
  }
  // The stages answer for memory themselves; what runs out around them (the
  // program's path, the command tail's string, the message) ends the run
  // with OutOfMemory's message, made in fixed buffers.
  try {
    context.programPath = programPath;
    RunStages(commandTail ? commandTail : "", &context);
    return ShowOutcome(module, context.state, context.options, context.parts);
  } catch (const std::bad_alloc&) {
    context.state.outcome = OutOfMemory;
    return ShowOutOfMemory(module, context.options);
  }
}

}  // namespace qdbupd
