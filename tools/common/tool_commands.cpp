#include "tool_commands.h"

#include <cstdio>

namespace qdbupd::tools {

int RunToolCommand(int argc, char** argv, const char* tool, const char* usage,
                   std::initializer_list<ToolCommand> commands) {
  constexpr int kUsageExit = 2;
  if (argc < 2) {
    std::fprintf(stderr, "%s: a command is missing\n%s", tool, usage);
    return kUsageExit;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(usage, stdout);
    return 0;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const ToolCommand& candidate : commands) {
    if (command == candidate.name) return candidate.run(args);
  }
  std::fprintf(stderr, "%s: unknown command '%s'\n%s", tool, command.c_str(), usage);
  return kUsageExit;
}

}  // namespace qdbupd::tools
