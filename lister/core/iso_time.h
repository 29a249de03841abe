#pragma once
// Times as the JSON outputs and tree.xml hold them: ISO 8601 in UTC to the second,
// "2026-12-17T12:32:25Z", written by platform::AppendIsoTime and read back here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lister {

/// Appends `seconds` since 1970 (UTC) in that form, a time outside the years 0000 to 9999 as
/// the nearest in them, so a snapshot always reads back.
void AppendListingTime(std::string& out, std::int64_t seconds);

/// The seconds since 1970 that `text` names in exactly that form, or nothing.
std::optional<std::int64_t> ParseIsoTime(std::string_view text);

}  // namespace lister
