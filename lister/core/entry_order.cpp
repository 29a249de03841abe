#include "lister/core/entry_order.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/name_order.h"

namespace lister {
namespace {

struct SortCancelled {};

constexpr std::size_t kComparesBetweenLooks = 1 << 16;

// Moves every element to where `from` says its new place takes it from, in place, so the
// entries' names keep the memory a walk reuses.
template <class T>
void Permute(std::vector<T>& items, const std::vector<std::uint32_t>& from) {
  if (items.empty()) return;
  std::vector<bool> done(items.size());
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (done[start] || from[start] == start) continue;
    T held = std::move(items[start]);
    std::size_t at = start;
    for (;;) {
      done[at] = true;
      const std::size_t next = from[at];
      if (next == start) break;
      items[at] = std::move(items[next]);
      at = next;
    }
    items[at] = std::move(held);
  }
}

}  // namespace

bool SortEntries(std::vector<platform::Entry>& entries, std::vector<EntryKeys>& keys,
                 EntryOrder order, const std::atomic<bool>* cancel) {
  if (!order.Reorders() || entries.size() < 2) return true;
  const bool keyed = order.key == SortKey::Size || order.key == SortKey::Time;
  if (keyed && keys.size() != entries.size()) {
    throw std::invalid_argument("SortEntries: one EntryKeys per entry");
  }
  std::vector<std::uint32_t> from(entries.size());
  std::iota(from.begin(), from.end(), 0u);
  std::size_t compares = 0;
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
      case SortKey::Size: return keys[x].size > keys[y].size;
      case SortKey::Time: return keys[x].modified > keys[y].modified;
    }
    return false;
  };
  try {
    std::stable_sort(from.begin(), from.end(), less);
  } catch (const SortCancelled&) {
    return false;
  }
  Permute(entries, from);
  if (keys.size() == entries.size()) Permute(keys, from);
  return true;
}

}  // namespace lister
