#pragma once
// The comparison as one self-contained HTML page (--html of --compare, and the window's 网页
// tab): a nested list of the reported entries, each added, removed or changed row marked by a
// word as well as a colour, folders on the way to a change open, added and removed folders
// closed. No script: the open and closed folders are <details> elements.
#include <optional>
#include <string>
#include <vector>

#include "lister/core/tree_compare.h"
#include "platform/file_writer.h"

namespace lister {

class ComparePage : public CompareSink {
 public:
  /// Opens file `path`; a failure to create it is kept (Failed(), Finish()). `note` heads the
  /// page (what was compared with what).
  ComparePage(std::string path, std::string note);

  void BeginFolder(const ReportedEntry& folder) override;
  void Entry(const ReportedEntry& entry) override;
  void EndFolder() override;

  bool Failed() const { return error_ != 0; }
  /// Writes the counts' line and puts the page in place. Returns "" or the message naming the
  /// file and the reason; destroyed without Finish(), an earlier file stays as it was.
  std::string Finish(const CompareCounts& counts);

 private:
  void Row(const ReportedEntry& entry);
  void Flush();

  std::string path_;
  std::optional<platform::FileWriter> file_;
  int error_ = 0;
  std::size_t depth_ = 0;
  std::string buffer_;
};

}  // namespace lister
