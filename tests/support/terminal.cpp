/*
 * Opens a pseudo-terminal pair whose slave end a child uses as a terminal, and collects what the
 * child writes there. ReadAll is meant to run after the child has been started with the slave end:
 * it closes this process's copy, so reading the master end stops once the child's copies close
 * too.
 */
#include "tests/support/terminal.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

PseudoTerminal::PseudoTerminal(int columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  // On failure both descriptors become -1, so ok() is false and the destructor closes nothing.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
}

PseudoTerminal::~PseudoTerminal() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

std::string PseudoTerminal::ReadAll(pid_t child, int& status) {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once every writer has closed its end
    }
  }
  // Zero first, so status holds a defined value even when waitpid fails.
  status = 0;
  waitpid(child, &status, 0);
  return bytes;
}

}  // namespace testing_support
