#include <algorithm>

#include "platform/folder.h"

namespace platform {

namespace {

struct SortCancelled {};

// Comparisons between two looks at `cancel`: sorting a million names takes a third of a second.
constexpr std::size_t kComparesBetweenLooks = 1 << 16;

}  // namespace

bool SortForListing(std::vector<Entry>& entries, const std::atomic<bool>* cancel) {
  if (!cancel) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return ListingLess(x.name, y.name); });
    return true;
  }
  std::size_t compares = 0;
  try {
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
      if (++compares % kComparesBetweenLooks == 0 && cancel->load(std::memory_order_relaxed)) {
        throw SortCancelled{};
      }
      return ListingLess(x.name, y.name);
    });
  } catch (const SortCancelled&) {
    return false;
  }
  return true;
}

}  // namespace platform
