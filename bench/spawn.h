// Starting a process for the benchmarks and waiting for it.

#ifndef QDBUPD_BENCH_SPAWN_H_
#define QDBUPD_BENCH_SPAWN_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace qdbupd::bench {

// Runs argv (looked up on PATH) with its output thrown away and waits;
// returns its exit code (-1 when it did not run or end normally) and, when
// usage is given, what wait4 reports.
inline int Spawn(std::vector<std::string> argv, struct rusage* usage = nullptr) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  struct rusage ignored {};
  if (wait4(pid, &status, 0, usage ? usage : &ignored) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qdbupd::bench

#endif  // QDBUPD_BENCH_SPAWN_H_
