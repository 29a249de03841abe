/*
 * Orders names so that runs of digits compare as numbers and everything else compares
 * case-insensitively by code point. Full ties fall back to ListingLess.
 */
#include "digit_run.h"
#include "platform/folder.h"
#include "platform/name_order.h"
#include "utf8.h"

namespace platform {

bool VersionLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (detail::IsDigit(static_cast<unsigned char>(a[i])) &&
        detail::IsDigit(static_cast<unsigned char>(b[j]))) {
      // CompareDigitRuns moves i and j past both runs. Runs that compare equal let the scan go on.
      if (const int order = detail::CompareDigitRuns(a, i, b, j)) return order < 0;
      continue;
    }
    const std::int32_t ua = detail::Upper(detail::NextCodePoint(a, i));
    const std::int32_t ub = detail::Upper(detail::NextCodePoint(b, j));
    if (ua != ub) return ua < ub;
  }
  // When one name is a prefix of the other, the shorter one sorts first.
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return ListingLess(a, b);
}

}  // namespace platform
