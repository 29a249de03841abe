#pragma once
// The progress line of a command line: "N directories, M files: FOLDER" on one terminal line,
// rewritten in place at most ten times a second and cut to the terminal's width, so it never
// wraps.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace command_line {

/// "1 file", "2 files": `n` and the word for it.
std::string Counted(std::uint64_t n, std::string_view one, std::string_view many);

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
  void Update(std::uint64_t directories, std::uint64_t files, std::string_view folder);

  /// Removes the line, leaving the cursor at the start of an empty line. Idempotent.
  void Erase();

  /// The text of the line, at most `columns` columns wide; the folder is cut from its start
  /// when it does not fit.
  static std::string Text(std::uint64_t directories, std::uint64_t files, std::string_view folder,
                          std::size_t columns);

 private:
  void Write(std::string_view bytes);

  int fd_;
  std::size_t columns_;
  Clock::time_point next_{};
  bool drawn_ = false;
};

}  // namespace command_line
