#pragma once
// The text tree as a file: every line followed by CR LF, the bytes the window's Save writes.
// Output is buffered in large blocks; nothing is flushed per line.
#include <optional>
#include <string>

#include "lister/core/line_sink.h"
#include "platform/file_writer.h"

namespace lister {

class TextOutput : public LineSink {
 public:
  /// Writes to the open descriptor `fd` (not owned), named `name` in messages.
  TextOutput(int fd, std::string name);
  /// Creates or truncates file `path`. Throws platform::SystemError when it cannot be created.
  explicit TextOutput(const std::string& path);
  ~TextOutput() override;

  /// Buffers `line` and CR LF. After a failed write, later lines are dropped.
  void Line(std::string_view line) override;

  /// Writes out what is buffered (and closes a file). Returns "" or the message naming the
  /// output and the first failure's reason.
  std::string Finish();

 private:
  void Flush();
  std::string name_;
  int fd_ = -1;
  std::optional<platform::FileWriter> file_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace lister
