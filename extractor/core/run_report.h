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

}  // namespace extractor
