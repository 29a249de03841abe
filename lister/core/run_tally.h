#pragma once
// What the command line tells about a run on standard error: the closing summary line and the
// progress line redrawn while the walk goes on.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/progress_line.h"
#include "lister/core/tree_events.h"

namespace lister {

struct RunCounts {
  std::uint64_t directories = 0;  // below the root, as tree(1) counts: skipped ones too
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // of the files listed, when the run reads sizes
  std::uint64_t skipped = 0;
};

/// Counts a run's events; also knows the folder being read.
class RunTally : public TreeEvents {
 public:
  void OpenFolder(std::string_view path, std::string_view name) override;
  void File(std::string_view name, std::optional<std::uint64_t> size) override;
  void CloseFolder() override;
  void SkippedFolder(std::string_view path, std::string_view name, int error) override;

  const RunCounts& counts() const { return counts_; }
  /// The path of the folder whose listing came last.
  const std::string& folder() const { return folder_; }

 private:
  RunCounts counts_;
  std::string folder_;
  bool rootSeen_ = false;
};

/// "2 directories, 3 files, 1536 bytes, 1 skipped, 0.25 s" (singular forms for 1).
std::string SummaryLine(const RunCounts& counts, std::chrono::steady_clock::duration elapsed);

/// The progress line (see command_line::ProgressLine) following a run's events. Reads the
/// counts of `tally`, which must see each event first.
class ProgressLine : public TreeEvents {
 public:
  /// Draws on descriptor `fd`, `columns` wide (0: 80).
  ProgressLine(const RunTally& tally, int fd, int columns) : tally_(tally), line_(fd, columns) {}

  void OpenFolder(std::string_view, std::string_view) override { Tick(); }
  void File(std::string_view, std::optional<std::uint64_t>) override { Tick(); }
  void CloseFolder() override {}
  void SkippedFolder(std::string_view, std::string_view, int) override { Tick(); }

  /// Removes the line, leaving the cursor at the start of an empty line. Idempotent.
  void Erase() { line_.Erase(); }

 private:
  void Tick() { line_.Update(tally_.counts().directories, tally_.counts().files, tally_.folder()); }

  const RunTally& tally_;
  command_line::ProgressLine line_;
};

}  // namespace lister
