#pragma once
// A program run as a child process with its standard output and error on descriptors the test
// holds, for tests that stop it from outside (signals) and wait for it without a shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct ChildSetup {
  std::string program;
  std::vector<std::string> args;
  int out = -1;  // the child's standard output and error; -1 leaves them as they are
  int err = -1;
  std::vector<std::string> environment;  // added to this process's environment, less DISPLAY
  bool asNobody = false;                 // run as nobody:nogroup (needs root)
};

/// Starts the child; returns its process id, or -1.
pid_t StartChild(const ChildSetup& setup);

/// Waits until the pipe or FIFO read end `fd` is full, which means the child that writes it is
/// blocked mid-run, and returns true; false when the child ended first.
bool WaitUntilPipeIsFull(int fd, pid_t child);

/// Waits for the child and returns its raw wait status.
int WaitForChild(pid_t child);

}  // namespace testing_support
