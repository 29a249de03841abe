#pragma once
// The time of an entry's last change in the text tree under `--time`: after the name (and the
// size), in brackets, local time to the minute, as "[2026-12-17 12:32]". Year first keeps a
// column of times in date order and reads the same everywhere; seconds would only widen lines.
#include <cstdint>
#include <string>

namespace lister {

/// Appends the bracketed time for `seconds` since 1970 (UTC) to `line`.
void AppendEntryTime(std::string& line, std::int64_t seconds);

}  // namespace lister
