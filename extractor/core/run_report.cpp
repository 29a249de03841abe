/*
 * Formats the closing summary: folder and file counts through Counted with their singular and
 * plural words, the skipped count as a bare number, and the elapsed seconds to two decimals.
 */
#include "extractor/core/run_report.h"

#include <cstdio>

#include "command_line/progress_line.h"

namespace extractor {
namespace {

using command_line::Counted;

}  // namespace

std::string SummaryLine(const ExtractCounts& counts, std::chrono::steady_clock::duration elapsed) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return Counted(counts.directories, "directory", "directories") + ", " +
         Counted(counts.files, "file", "files") + ", " + std::to_string(counts.skipped) +
         " skipped, " + time;
}

}  // namespace extractor
