// The command dispatch that the release tools share: "TOOL COMMAND ARGS...".

#ifndef QDBUPD_TOOLS_COMMON_TOOL_COMMANDS_H_
#define QDBUPD_TOOLS_COMMON_TOOL_COMMANDS_H_

#include <initializer_list>
#include <string>
#include <vector>

namespace qdbupd::tools {

struct ToolCommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

// Runs the command that argv[1] names with the arguments after it.  "--help",
// "-h" and "help" print usage and give 0; a missing or unknown command is
// said on standard error, with usage, and gives 2.
int RunToolCommand(int argc, char** argv, const char* tool, const char* usage,
                   std::initializer_list<ToolCommand> commands);

}  // namespace qdbupd::tools

#endif  // QDBUPD_TOOLS_COMMON_TOOL_COMMANDS_H_
