#pragma once
// What the command line tells about an extraction on standard error: the closing summary line
// and the progress line redrawn while the walk goes on.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace extractor {

struct ExtractCounts {
  std::uint64_t directories = 0;  // entered below the listed folder
  std::uint64_t files = 0;        // lines (or records) written
  std::uint64_t skipped = 0;      // folders that could not be listed whole
};

/// "2 directories, 3 files, 1 skipped, 0.25 s" (singular forms for 1).
std::string SummaryLine(const ExtractCounts& counts, std::chrono::steady_clock::duration elapsed);

/// The progress line: "N directories, M files: FOLDER" on one terminal line, rewritten in place
/// at most ten times a second and cut to the terminal's width, so it never wraps.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  /// Draws on descriptor `fd`, `columns` wide (0: 80).
  ProgressLine(int fd, int columns);
  /// Erases the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Redraws the line with these counts and the folder being read, unless it was drawn less
  /// than a tenth of a second ago.
  void Update(const ExtractCounts& counts, std::string_view folder);

  /// Removes the line, leaving the cursor at the start of an empty line. Idempotent.
  void Erase();

  /// The text of the line, at most `columns` columns wide; the folder is cut from its start
  /// when it does not fit.
  static std::string Text(const ExtractCounts& counts, std::string_view folder,
                          std::size_t columns);

 private:
  void Write(std::string_view bytes);

  int fd_;
  std::size_t columns_;
  Clock::time_point next_{};
  bool drawn_ = false;
};

}  // namespace extractor
