#pragma once
// The output file of one extraction: one line per name, then the summary. Lines end in CR LF;
// names the system cannot show as they are get their display form, so every name stays on a
// line of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_writer.h"

namespace extractor {

/// The summary's label, as written in the sources (UTF-8); the list holds it in the narrow
/// encoding.
inline constexpr std::string_view kSummaryLabel = "提取的文件名总数为：";

class NameList {
 public:
  /// Starts the list for `path`: its name exists from now on (a missing file is created empty),
  /// so a listing of its folder counts it, while the new content is written beside it and
  /// replaces an earlier file only at Close(). Throws OutputError (Create).
  explicit NameList(std::string path);
  /// Starts the list on `file` (standard output, say).
  explicit NameList(platform::FileWriter file);

  /// Appends `text` (control characters as "?", invalid bytes as U+FFFD) and a line end.
  /// `displayable` tells that the caller has found platform::IsDisplayable(text) true, which
  /// spares checking it again. Throws OutputError (Write).
  void WriteLine(std::string_view text, bool displayable = false);

  /// Appends the summary: three line ends, two tabs, the label, `count` in decimal, a line
  /// end. Throws OutputError (Write).
  void WriteSummary(std::int32_t count);

  /// Writes out what is buffered and puts the list in place; only after this returns is the
  /// list whole on disk. Throws OutputError (Write). A list that is never closed, or fails,
  /// leaves an earlier file as it was, and no file where there was none.
  void Close();

  const std::string& path() const { return file_.path(); }

 private:
  void Append(std::string_view bytes);
  static platform::FileWriter Create(std::string path);
  platform::FileWriter file_;
};

}  // namespace extractor
