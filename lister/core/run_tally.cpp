/*
 * Counts a run's tree events into RunCounts and remembers the path of the folder last opened or
 * skipped; SummaryLine turns those counts and the elapsed time into the closing line.
 */
#include "lister/core/run_tally.h"

#include <cstdio>

namespace lister {
namespace {

using command_line::Counted;

}  // namespace

void RunTally::OpenFolder(std::string_view path, std::string_view) {
  // The first folder opened is the root, which is not counted, so a root with two subfolders gives
  // 2 directories.
  if (rootSeen_) ++counts_.directories;
  rootSeen_ = true;
  folder_.assign(path);
}

void RunTally::File(std::string_view, std::optional<std::uint64_t> size) {
  ++counts_.files;
  if (size) counts_.bytes += *size;
}

void RunTally::CloseFolder() {}

void RunTally::SkippedFolder(std::string_view path, std::string_view, int) {
  // A skipped folder adds to both the directory count and the skipped count.
  ++counts_.directories;
  ++counts_.skipped;
  folder_.assign(path);
}

std::string SummaryLine(const RunCounts& counts, std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  return Counted(counts.directories, "directory", "directories") + ", " +
         Counted(counts.files, "file", "files") + ", " + Counted(counts.bytes, "byte", "bytes") +
         ", " + std::to_string(counts.skipped) + " skipped, " + time;
}

}  // namespace lister
