/*
 * Starts a program as a forked child, with its argument list and environment built before the
 * fork, then waits for it to fill its output pipe or to exit. The child's environment is
 * setup.environment followed by this process's own entries, less DISPLAY and WAYLAND_DISPLAY.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace testing_support {

pid_t StartChild(const ChildSetup& setup) {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = setup.args;
  args.insert(args.begin(), setup.program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = setup.environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=")) env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // getpwnam is not async-signal-safe, so the nobody account is looked up before fork; if it is
  // missing, the start fails with -1.
  const passwd* nobody = setup.asNobody ? getpwnam("nobody") : nullptr;
  if (setup.asNobody && !nobody) return -1;
  const uid_t uid = nobody ? nobody->pw_uid : 0;
  const gid_t gid = nobody ? nobody->pw_gid : 0;
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (setup.out >= 0) dup2(setup.out, 1);
  if (setup.err >= 0) dup2(setup.err, 2);
  // Supplementary groups and the group are dropped before setuid, because after it the process may
  // no longer change them; exit code 99 marks this failing, and 98 a failed execve.
  if (nobody && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(99);
  // execve does no PATH search, so program must be a path.
  execve(argv[0], argv.data(), envp.data());
  _exit(98);
}

bool WaitUntilPipeIsFull(int fd, pid_t child) {
  // With a 65536-byte pipe, the loop returns true once 61440 bytes or more are waiting.
  const int capacity = fcntl(fd, F_GETPIPE_SZ);
  for (;;) {
    int held = 0;
    if (ioctl(fd, FIONREAD, &held) != 0) return false;
    // A writer blocks once less room is left than it writes at once (a line, or a block).
    if (held >= capacity - 4096) return true;
    int status = 0;
    // A child that has exited can never fill the pipe, so false is returned.
    if (waitpid(child, &status, WNOHANG) == child) return false;
    usleep(2000);
  }
}

int WaitForChild(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

}  // namespace testing_support
