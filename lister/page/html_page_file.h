#pragma once
// The command line's rendered page: the run's document lines are rendered as they come, with
// the carried stylesheet, straight into the page's file; nothing goes through a scratch file
// and neither the document nor the page is ever held whole.
#include <memory>
#include <optional>
#include <string>

#include "lister/core/line_sink.h"
#include "platform/file_writer.h"

namespace lister {

class CarriedPageStream;

class HtmlPageFile : public LineSink {
 public:
  /// Opens the page's file (its twin: an earlier file stays until Finish). Throws
  /// platform::SystemError, naming `htmlPath`, when it cannot be created.
  explicit HtmlPageFile(std::string htmlPath);
  /// Writes the page to `file` (standard output, say), named `name`.
  HtmlPageFile(std::string name, platform::FileWriter file);
  /// Without Finish, leaves no page and an earlier file as it was.
  ~HtmlPageFile() override;
  HtmlPageFile(const HtmlPageFile&) = delete;
  HtmlPageFile& operator=(const HtmlPageFile&) = delete;

  /// Takes one line of the tree document. After a failure, later lines are dropped.
  void Line(std::string_view line) override;

  /// After a successful run: ends the page and puts the file in place. Returns "" or the
  /// message of the first failure.
  std::string Finish();

  /// The errno of a failure to write the page, 0 when none (or the transform failed).
  int error() const { return error_; }

 private:
  void Render();

  std::string htmlPath_;
  std::optional<platform::FileWriter> file_;
  std::unique_ptr<CarriedPageStream> page_;
  std::string lines_;  // document lines not yet rendered
  std::string failure_;
  int error_ = 0;
};

}  // namespace lister
