#pragma once
// The comparison as one JSON document in the shape of the listing's (tree -J): the root folder
// holding only the entries reported and the folders above them, then a report of the counts.
// Each reported entry has "change" ("added", "removed", "changed"); a changed one also its
// earlier "old_size" and "old_modified" (those the earlier side has); a folder on the way has
// no "change". Written through one platform::FileWriter: a file is replaced only when whole.
#include <optional>
#include <string>
#include <vector>

#include "lister/core/tree_compare.h"
#include "platform/file_writer.h"

namespace lister {

class CompareJson : public CompareSink {
 public:
  /// Opens file `path`. A failure to create it is kept: Failed() tells, Finish() reports it.
  explicit CompareJson(std::string path);

  void BeginFolder(const ReportedEntry& folder) override;
  void Entry(const ReportedEntry& entry) override;
  void EndFolder() override;

  bool Failed() const { return error_ != 0; }
  /// Writes the report and puts the file in place. Returns "" or the message naming the file.
  /// Destroyed without Finish(), it leaves an earlier file as it was.
  std::string Finish(const CompareCounts& counts);

 private:
  void BeginItem();
  void AppendEntry(const ReportedEntry& entry);
  void Flush(bool always = false);

  std::string path_;
  std::optional<platform::FileWriter> file_;
  int error_ = 0;
  std::vector<bool> hasItems_;
  std::string buffer_;
};

}  // namespace lister
