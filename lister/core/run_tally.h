#pragma once
// What the command line tells about a run on standard error: the closing summary line and the
// progress line redrawn while the walk goes on.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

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

/// The progress line: "N directories, M files: FOLDER" on one terminal line, rewritten in place
/// at most ten times a second and cut to the terminal's width, so it never wraps. Reads the
/// counts of `tally`, which must see each event first.
class ProgressLine : public TreeEvents {
 public:
  using Clock = std::chrono::steady_clock;
  /// Draws on descriptor `fd`, `columns` wide (0: 80).
  ProgressLine(const RunTally& tally, int fd, int columns);
  /// Erases the line.
  ~ProgressLine() override;

  void OpenFolder(std::string_view path, std::string_view name) override;
  void File(std::string_view name, std::optional<std::uint64_t> size) override;
  void CloseFolder() override {}
  void SkippedFolder(std::string_view, std::string_view, int) override { Tick(); }

  /// Removes the line, leaving the cursor at the start of an empty line. Idempotent.
  void Erase();

  /// The text of the line for `counts` and `folder`, at most `columns` columns wide; the
  /// folder is cut from its start when it does not fit.
  static std::string Text(const RunCounts& counts, std::string_view folder, std::size_t columns);

 private:
  void Tick();
  void Write(std::string_view bytes);

  const RunTally& tally_;
  int fd_;
  std::size_t columns_;
  Clock::time_point next_{};
  bool drawn_ = false;
};

}  // namespace lister
