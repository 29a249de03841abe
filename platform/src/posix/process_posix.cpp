/*
 * Thin wrappers over POSIX calls for limits, memory, terminals and exec.
 */
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace platform {

// Raises the soft limit to the hard one. A failure is ignored and leaves the old limit in place.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

bool RunsAsSuperuser() { return geteuid() == 0; }

void ReturnFreedMemory() { malloc_trim(0); }

// POSIX streams have no text mode, so there is nothing to switch.
void UseBinaryStandardStreams() {}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool SameStream(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int TerminalColumns(int fd) {
  winsize size{};
  // Gives 0 when fd is not a terminal.
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool IsProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Returns only when execv fails, and gives its errno.
int RunInstead(const std::string& path, char** argv) {
  execv(path.c_str(), argv);
  return errno;
}

}  // namespace platform
