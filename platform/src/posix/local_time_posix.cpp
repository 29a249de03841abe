/*
 * Converts seconds since the epoch to local calendar fields with localtime_r. tm counts years from
 * 1900 and months from 0, so tm_year 100 with tm_mon 0 gives year 2000, month 1.
 */
#include <time.h>

#include "platform/time_text.h"

namespace platform::detail {

CivilTime LocalTime(std::int64_t seconds) {
  const auto when = static_cast<time_t>(seconds);
  struct tm local {};
  // localtime_r fails when the result cannot be represented, and the UTC fields are used in that
  // case.
  if (localtime_r(&when, &local) == nullptr) return UtcTime(seconds);  // beyond the rules
  CivilTime t;
  t.year = static_cast<std::int64_t>(local.tm_year) + 1900;
  t.month = static_cast<unsigned>(local.tm_mon + 1);
  t.day = static_cast<unsigned>(local.tm_mday);
  t.hour = static_cast<unsigned>(local.tm_hour);
  t.minute = static_cast<unsigned>(local.tm_min);
  t.second = static_cast<unsigned>(local.tm_sec);
  return t;
}

}  // namespace platform::detail
