/*
 * Reorders one WalkFolder that has already been read, together with all its parallel arrays. It
 * builds size or time keys and fills in folder totals from `totals`. It then uses SortedOrder and
 * PermuteBy on the entries, visits, sizes and modified times, and renumbers the unsized marks to
 * their new places.
 */
#include "lister/core/folder_sort.h"

#include <algorithm>

#include "lister/core/totals_pass.h"

namespace lister {

void SortFolder(platform::WalkFolder& folder, EntryOrder order, const TotalsById* totals) {
  if (!order.Reorders()) return;
  // These buffers are thread_local, so their memory is reused across the folders that one thread
  // sorts.
  thread_local std::vector<EntryKeys> keys;
  thread_local std::vector<std::uint32_t> from;
  keys.clear();
  if (order.key == SortKey::Size || order.key == SortKey::Time) {
    keys.resize(folder.entries.size());
    for (std::size_t i = 0; i < folder.entries.size(); ++i) {
      const platform::Entry& e = folder.entries[i];
      // When sizes were not read with the listing, the keys stay 0.
      if (folder.sizesRead) {
        keys[i].size = folder.sizes[i];
        keys[i].modified = folder.modified[i];
      }
      // Files, skipped folders, and folders with no `reading` folder keep the keys from the
      // listing. Other folders take their time from `reading`.
      if (!e.IsFolder() || !folder.reading || folder.visits[i] == platform::Visit::Skip) continue;
      if (order.key == SortKey::Time) {
        keys[i].modified = folder.reading->Info(e.name).modified;
      } else if (totals && folder.visits[i] == platform::Visit::Enter) {
        // `sizes` is filled with zeros when it is missing, so that a folder's total can be stored
        // at its index.
        if (folder.sizes.size() != folder.entries.size()) folder.sizes.assign(keys.size(), 0);
        const auto found = totals->find(folder.reading->Usage(e.name, false).id);
        keys[i].size = found == totals->end() ? 0 : found->second;
        folder.sizes[i] = found == totals->end() ? kNoTotal : found->second;
      }
    }
  }
  // A cancelled walk, or a sort where nothing moves, leaves the folder untouched.
  if (!SortedOrder(folder.entries, keys, order, from, folder.dropped) || from.empty()) return;
  PermuteBy(folder.entries, from);
  PermuteBy(folder.visits, from);
  PermuteBy(folder.sizes, from);
  PermuteBy(folder.modified, from);
  if (!folder.unsized.empty()) {
    thread_local std::vector<std::uint32_t> to;
    to.resize(from.size());
    // This builds the inverse permutation: for from = {2,0,1}, to = {1,2,0}, so the old index 0 is
    // now at place 1.
    for (std::size_t i = 0; i < from.size(); ++i) to[from[i]] = static_cast<std::uint32_t>(i);
    for (auto& [index, error] : folder.unsized) index = to[index];
    // After renumbering, the new indices are no longer in order, so the list is sorted again.
    std::sort(folder.unsized.begin(), folder.unsized.end());
  }
}

}  // namespace lister
