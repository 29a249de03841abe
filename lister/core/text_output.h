#pragma once
// A text output of the run: every line followed by CR LF, the bytes the window's Save writes.
// It serves the text tree (a file or standard output) and the tree document alike. The lines
// go through one platform::FileWriter, so a file is replaced only when whole and an earlier one
// stays as it was after a failure; nothing is flushed per line.
#include <optional>
#include <string>

#include "lister/core/line_sink.h"
#include "platform/file_writer.h"

namespace platform {
class PinnedFolder;
}

namespace lister {

class TextOutput : public LineSink {
 public:
  /// Opens file `path`. A failure to create it is kept: Failed() tells, Finish() reports it,
  /// and the lines meanwhile are dropped, so a run may go on without this output.
  explicit TextOutput(std::string path);
  /// The same for file `name` in the held folder `folder`.
  TextOutput(const platform::PinnedFolder& folder, const std::string& name);
  /// Writes to the open descriptor `fd` (not owned), named `name` in messages.
  TextOutput(int fd, std::string name);

  /// Writes `line` and CR LF. After a failed write, later lines are dropped.
  void Line(std::string_view line) override;
  void HeldLine(std::string_view lineAndEnd) override;
  void Release() override;

  /// The file is also put under `name` in its folder when it is put in place (see
  /// platform::FileWriter::AlsoKeepAs).
  void AlsoKeepAs(std::string name) {
    if (file_) file_->AlsoKeepAs(std::move(name));
  }

  /// True once creating or writing the output has failed.
  bool Failed() const { return error_ != 0; }
  /// The errno of the first failure, 0 while none.
  int error() const { return error_; }

  /// Writes out what is buffered and puts a file in place. Returns "" or the message naming
  /// the output and the first failure's reason.
  std::string Finish();

  const std::string& path() const { return name_; }

 private:
  std::string name_;
  std::optional<platform::FileWriter> file_;
  int error_ = 0;
};

}  // namespace lister
