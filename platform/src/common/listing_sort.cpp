#include <algorithm>

#include "platform/folder.h"

namespace platform {

void SortForListing(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry& x, const Entry& y) { return ListingLess(x.name, y.name); });
}

}  // namespace platform
