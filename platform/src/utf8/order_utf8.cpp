#include "platform/folder.h"
#include "utf8.h"

namespace platform {

bool ListingLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    std::int32_t ua, ub;
    if (ca < 0x80 && cb < 0x80) {  // ASCII on both sides: no decoding needed
      ua = detail::Upper(ca);
      ub = detail::Upper(cb);
      ++i;
      ++j;
    } else {
      ua = detail::Upper(detail::NextCodePoint(a, i));
      ub = detail::Upper(detail::NextCodePoint(b, j));
    }
    if (ua != ub) return ua < ub;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return a < b;  // equal but for case: the raw bytes decide
}

}  // namespace platform
