/*
 * Orders names as versions: runs of digits compare as numbers, and other characters compare one
 * UTF-16 unit at a time, case-blind, with ListingLess settling ties.
 */
#include <windows.h>

#include "ansi.h"
#include "digit_run.h"
#include "platform/folder.h"
#include "platform/name_order.h"

namespace platform {

bool VersionLess(std::string_view a, std::string_view b) {
  const std::wstring wa = detail::ToWide(a);
  const std::wstring wb = detail::ToWide(b);
  std::size_t i = 0, j = 0;
  while (i < wa.size() && j < wb.size()) {
    if (detail::IsDigit(wa[i]) && detail::IsDigit(wb[j])) {
      if (const int order = detail::CompareDigitRuns(wa, i, wb, j)) return order < 0;
      continue;
    }
    // One UTF-16 unit each, case-blind, as the listing compares them.
    const int order = CompareStringOrdinal(&wa[i], 1, &wb[j], 1, TRUE);
    ++i;
    ++j;
    if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  }
  // When one name is a prefix of the other, the shorter one sorts first.
  if ((i < wa.size()) != (j < wb.size())) return j < wb.size();
  return ListingLess(a, b);
}

}  // namespace platform
