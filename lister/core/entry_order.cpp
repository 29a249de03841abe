/*
 * Sorts one folder's entries by first working out where each entry goes and then moving the
 * entries there. SortedOrder stable-sorts a list of indices rather than the entries themselves.
 * SortEntries applies that list with PermuteBy to the entries and, when there is one key per
 * entry, to the keys. A cancel flag is checked inside the comparator, and a private exception
 * unwinds the sort, so the caller gets false and an empty `from`.
 */
#include "lister/core/entry_order.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/name_order.h"

namespace lister {
namespace {

struct SortCancelled {};

// The cancel flag is loaded once every 65,536 comparisons, so the atomic load costs little next to
// the comparisons themselves.
constexpr std::size_t kComparesBetweenLooks = 1 << 16;

}  // namespace

bool SortEntries(std::vector<platform::Entry>& entries, std::vector<EntryKeys>& keys,
                 EntryOrder order, const std::atomic<bool>* cancel) {
  std::vector<std::uint32_t> from;
  if (!SortedOrder(entries, keys, order, from, cancel)) return false;
  if (from.empty()) return true;
  PermuteBy(entries, from);
  // For the Name and Version keys `keys` may be empty, and then it is left alone.
  if (keys.size() == entries.size()) PermuteBy(keys, from);
  return true;
}

bool SortedOrder(const std::vector<platform::Entry>& entries, const std::vector<EntryKeys>& keys,
                 EntryOrder order, std::vector<std::uint32_t>& from,
                 const std::atomic<bool>* cancel) {
  from.clear();
  if (!order.Reorders() || entries.size() < 2) return true;
  const bool keyed = order.key == SortKey::Size || order.key == SortKey::Time;
  if (keyed && keys.size() != entries.size()) {
    throw std::invalid_argument("SortEntries: one EntryKeys per entry");
  }
  from.resize(entries.size());
  std::iota(from.begin(), from.end(), 0u);
  std::size_t compares = 0;
  // With the Listing key and foldersFirst, any two entries of the same group compare equal, so the
  // stable sort keeps the listing order inside each group.
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    if (cancel && ++compares % kComparesBetweenLooks == 0 &&
        cancel->load(std::memory_order_relaxed)) {
      throw SortCancelled{};
    }
    const platform::Entry& a = entries[x];
    const platform::Entry& b = entries[y];
    if (order.foldersFirst && a.IsFolder() != b.IsFolder()) return a.IsFolder();
    switch (order.key) {
      case SortKey::Listing: return false;
      case SortKey::Name: return platform::ListingLess(a.name, b.name);
      case SortKey::Version: return platform::VersionLess(a.name, b.name);
      // The comparison uses > so that the largest comes first: sizes 10, 300, 20 end up as 300,
      // 20, 10.
      case SortKey::Size: return keys[x].size > keys[y].size;
      case SortKey::Time: return keys[x].modified > keys[y].modified;
    }
    return false;
  };
  try {
    // A stable sort keeps entries that compare equal in the order they came in, so every run gives
    // the same result.
    std::stable_sort(from.begin(), from.end(), less);
  } catch (const SortCancelled&) {
    from.clear();
    return false;
  }
  return true;
}

}  // namespace lister
