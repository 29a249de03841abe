#pragma once
// The tree document on its way to its file. Lines are streamed into a temporary twin beside
// the file while the walk goes on, so memory does not grow with the tree; only Commit() puts
// the document in place, so an abandoned run or a failed write leaves an earlier file whole.
#include <optional>
#include <string>

#include "lister/core/line_sink.h"
#include "platform/file_writer.h"

namespace lister {

/// File name of the tree document in the data folder.
inline constexpr const char* kDocumentName = "tree.xml";

class DocumentFile : public LineSink {
 public:
  /// Starts the twin of `path`. A failure is kept for Commit(): the run goes on without it.
  explicit DocumentFile(std::string path);

  /// Writes `line` and CR LF. After a failure, later lines are dropped.
  void Line(std::string_view line) override;

  /// Flushes the twin and renames it over the file. Returns "" on success, else the message
  /// naming the file and the first failure's reason. The twin never survives a failure.
  std::string Commit();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<platform::FileWriter> writer_;
  int error_ = 0;
};

/// Where the window's runs put tree.xml: in the program's data folder `dataFolder`.
std::string TreeDocumentPath(const std::string& dataFolder);

}  // namespace lister
