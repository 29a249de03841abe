// Times as text: ISO 8601 in UTC on a table of dates, the compact local form in two time zones.
#include "platform/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A count of seconds since 1970-01-01 UTC and its expected text; negative counts fall before 1970,
// and a year past 9999 keeps all five digits.
struct Case {
  std::int64_t seconds;
  const char* iso;
};

TEST(TimeText, IsoTimeInUtc) {
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1797510745, "2026-12-17T12:32:25Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
      {-62135596800, "0001-01-01T00:00:00Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    // Starting from "x" checks that AppendIsoTime appends to what is there rather than replacing
    // it.
    std::string out = "x";
    platform::AppendIsoTime(out, c.seconds);
    EXPECT_EQ(out, std::string("x") + c.iso) << c.seconds;
  }
}

TEST(TimeText, LocalMinuteFollowsTheTimeZone) {
  const char* before = std::getenv("TZ");
  // TZ is saved here and restored at the end, because setenv changes the time zone for the whole
  // process and every later test.
  const std::string saved = before ? before : "";
  struct Zone {
    const char* tz;
    const char* text;
  };
  // POSIX TZ offsets count west as positive, so "CST-8" is eight hours ahead of UTC (12:32 becomes
  // 20:32) and "EST5" five hours behind (07:32).
  for (const Zone& z : {Zone{"UTC0", "2026-12-17 12:32"}, Zone{"CST-8", "2026-12-17 20:32"},
                        Zone{"EST5", "2026-12-17 07:32"}}) {
    setenv("TZ", z.tz, 1);
    tzset();
    std::string out;
    platform::AppendLocalMinute(out, 1797510745);
    EXPECT_EQ(out, z.text) << z.tz;
  }
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
