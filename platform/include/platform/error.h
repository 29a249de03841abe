#pragma once
// System error codes as the programs report them: errno values mapped onto the small set of
// Windows codes the message texts are keyed by.
#include <stdexcept>
#include <string>

namespace platform {

/// Windows-style code for an errno value: ENOENT 2; ENOTDIR, ENAMETOOLONG 3; EMFILE, ENFILE 4;
/// EACCES, EPERM 5. Any other errno is returned unchanged (it prints as "I/O error N").
int WindowsCode(int err);

/// The short text a failed run shows for errno `err`: "File not found", "Invalid filename",
/// "Too many open files", "File access denied", or "I/O error N" with the errno itself.
std::string RunErrorText(int err);

/// The operating system's own sentence for errno `err` (strerror), used after a file name in
/// "Cannot create file" messages.
std::string SystemMessage(int err);

/// A failed system call: the errno and the path it concerned.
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
