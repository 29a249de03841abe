/*
 * Converts between seconds since 1970 in UTC and the fixed ISO 8601 form. Writing clamps the value
 * to the years 0000 to 9999 and hands it to platform::AppendIsoTime. Reading checks the exact
 * shape and the calendar ranges, then counts days with DaysFromCivil.
 */
#include "lister/core/iso_time.h"

#include "platform/time_text.h"

namespace lister {
namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so a leap day is the last day of its year, and groups them in eras of
  // 400 years (146097 days). Example 2000-03-01: y=2000, era 5, yoe 0, doy 0, so 5*146097 - 719468
  // = 11017.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

void AppendListingTime(std::string& out, std::int64_t seconds) {
  constexpr std::int64_t kFirst = -62167219200;  // 0000-01-01T00:00:00Z
  constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
  platform::AppendIsoTime(out, seconds < kFirst ? kFirst : seconds > kLast ? kLast : seconds);
}

std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SSZ": digits everywhere but at these places.
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
  };
  const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // A second of 60 passes, and 23:59:60 gives the same value as 00:00:00 of the next day.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // kDays allows February 29, and the leap test then refuses it in a year such as 1900.
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace lister
