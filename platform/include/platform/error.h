#pragma once
// System error codes as the programs report them. An error value is the system's own code: an
// errno on POSIX, mapped onto the small set of Windows codes the message texts are keyed by; a
// GetLastError code on Windows, used as it is.
#include <stdexcept>
#include <string>

namespace platform {

/// Windows-style code for an errno value: ENOENT 2; ENOTDIR, ENAMETOOLONG 3; EMFILE, ENFILE 4;
/// EACCES, EPERM 5. Any other errno is returned unchanged (it prints as "I/O error N").
/// On Windows `err` already is such a code and comes back unchanged.
int WindowsCode(int err);

/// The short text a failed run shows for error `err`: "File not found", "Invalid filename",
/// "Too many open files", "File access denied" (the errno values above on POSIX, codes 2 to 5 on
/// Windows), or "I/O error N" with the value itself.
std::string RunErrorText(int err);

/// The operating system's own sentence for error `err` (strerror on POSIX, FormatMessage in the
/// ANSI code page on Windows, without its line end), used after a file name in "Cannot create
/// file" messages.
std::string SystemMessage(int err);

/// True when `err` says the process or the system has no descriptor (handle) left: EMFILE or
/// ENFILE on POSIX; ERROR_TOO_MANY_OPEN_FILES or ERROR_NO_SYSTEM_RESOURCES on Windows. A walk
/// that gets it gives back what it holds and tries again.
bool IsShortOfHandles(int err);

/// A failed system call: the error value (errno, or GetLastError code on Windows) and the path
/// it concerned.
class SystemError : public std::runtime_error {
 public:
  SystemError(int err, std::string path);
  int error() const { return err_; }
  const std::string& path() const { return path_; }

 private:
  int err_;
  std::string path_;
};

}  // namespace platform
