/*
 * Splits seconds since 1970 into a UTC calendar date and time, and appends them as ISO 8601 UTC
 * text or, through LocalTime, as local date and minute.
 */
#include "platform/time_text.h"

#include <cstdio>

namespace platform {
namespace detail {

CivilTime UtcTime(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates toward zero, so a negative remainder is moved into the day before: -1 gives
  // days -1 and rest 86399, which comes out as 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to a civil date, counted in 400-year eras from 0000-03-01.
  days += 719468;
  // Taking 146096 away first makes the division round down for negative day counts, so era is a
  // floor.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = doy - (153 * mp + 2) / 5 + 1;
  t.month = mp < 10 ? mp + 3 : mp - 9;
  // The counted year begins in March, so January and February belong to the next calendar year.
  t.year = static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<unsigned>(rest / 3600);
  t.minute = static_cast<unsigned>(rest / 60 % 60);
  t.second = static_cast<unsigned>(rest % 60);
  return t;
}

}  // namespace detail

void AppendIsoTime(std::string& out, std::int64_t seconds) {
  const detail::CivilTime t = detail::UtcTime(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02uZ",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
  out += text;
}

void AppendLocalMinute(std::string& out, std::int64_t seconds) {
  const detail::CivilTime t = detail::LocalTime(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u", static_cast<long long>(t.year),
                t.month, t.day, t.hour, t.minute);
  out += text;
}

}  // namespace platform
