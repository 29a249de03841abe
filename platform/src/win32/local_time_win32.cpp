/*
 * Turns Unix seconds into local calendar time through the Windows time-zone rules, falling back to
 * UTC wherever Windows cannot hold or convert the instant.
 */
#include <windows.h>

#include "platform/time_text.h"

namespace platform::detail {

CivilTime LocalTime(std::int64_t seconds) {
  // FILETIME counts 100 ns steps from 1601; 11644473600 s lie between 1601 and 1970.
  const std::int64_t ticks = (seconds + 11644473600LL) * 10000000LL;
  // Instants before 1601 give negative ticks, which a FILETIME cannot hold.
  if (ticks < 0) return UtcTime(seconds);
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return UtcTime(seconds);
  }
  CivilTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  return t;
}

}  // namespace platform::detail
