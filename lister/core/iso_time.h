#pragma once
// Times as the JSON outputs write them: ISO 8601 in UTC to the second, "2026-12-17T12:32:25Z".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lister {

/// Appends `seconds` since 1970 (UTC) as "YYYY-MM-DDTHH:MM:SSZ" (years 0 to 9999).
void AppendIsoTime(std::string& out, std::int64_t seconds);

/// The seconds since 1970 that `text` names in exactly that form, or nothing.
std::optional<std::int64_t> ParseIsoTime(std::string_view text);

}  // namespace lister
