#include <windows.h>

#include "ansi.h"
#include "platform/folder.h"

namespace platform {

bool ListingLess(std::string_view a, std::string_view b) {
  const std::wstring wa = detail::ToWide(a);
  const std::wstring wb = detail::ToWide(b);
  // Ordinal and case-blind over UTF-16 units: how NTFS orders the names of a folder.
  const int order = CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                         static_cast<int>(wb.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return a < b;  // equal but for case: the raw bytes decide
}

}  // namespace platform
