#pragma once
// Times of last change as text, from seconds since 1970-01-01 00:00:00 UTC.
#include <cstdint>
#include <string>

namespace platform {

/// Appends ISO 8601 in UTC, to the second: 2026-12-17T12:32:25Z. Computed without the C
/// library's time zone state, so any thread may call it.
void AppendIsoTime(std::string& out, std::int64_t seconds);

/// Appends the compact local form a person reads beside a name, to the minute:
/// 2026-12-17 12:32 (the time zone the process runs in; safe on any thread).
void AppendLocalMinute(std::string& out, std::int64_t seconds);

namespace detail {

struct CivilTime {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

/// UTC fields of `seconds`, for every value (proleptic Gregorian).
CivilTime UtcTime(std::int64_t seconds);
/// Local fields of `seconds` (the backend asks the system's time zone rules).
CivilTime LocalTime(std::int64_t seconds);

}  // namespace detail
}  // namespace platform
