#pragma once
// The comparison as a text tree: the lines of --print (glyphs, prefixes, size texts) for the
// entries reported, each added, removed or changed one with its mark before its name ("+",
// "-", "~"), a changed file with its earlier and later size, and a closing summary line.
#include <string>
#include <vector>

#include "lister/core/line_sink.h"
#include "lister/core/prefix.h"
#include "lister/core/tree_compare.h"

namespace lister {

class CompareText : public CompareSink {
 public:
  /// Draws with `glyphs` (as the options give them); `spacesForFolderLines` gives file lines
  /// the bare prefix.
  CompareText(LineSink& out, const Glyphs& glyphs, bool spacesForFolderLines);

  void BeginFolder(const ReportedEntry& folder) override;
  void Entry(const ReportedEntry& entry) override;
  void EndFolder() override;

 private:
  struct Level {
    std::size_t columnsEnd;
    std::size_t lastNameWidth;  // of its name as drawn, mark included
  };
  void StartLine(PrefixMode mode);
  void AppendName(const ReportedEntry& entry);

  LineSink& out_;
  Glyphs shown_;
  bool spaces_;
  bool rootEndsInSeparator_ = false;
  std::vector<Level> levels_;
  std::string columns_;
  std::string line_;
  std::string drawnName_;
};

/// The closing line: "2 added, 1 removed, 3 changed (+4k, -12b)", or "no change"; the folders
/// that could not be compared are counted after.
std::string CompareSummaryLine(const CompareCounts& counts);

}  // namespace lister
