#pragma once
// A pseudo-terminal for a child's standard error, so a program sees a terminal there.
#include <sys/types.h>

#include <string>

namespace testing_support {

class PseudoTerminal {
 public:
  /// Opens a pair `columns` wide; ok() tells whether it worked.
  explicit PseudoTerminal(int columns = 80);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  /// The end the child writes to.
  int slave() const { return slave_; }
  /// Closes this process's copy of the child's end, then reads everything the child writes
  /// until it has closed its end too, and waits for `child`; returns the bytes, and its wait
  /// status in `status`.
  std::string ReadAll(pid_t child, int& status);

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace testing_support
