#pragma once
// `--sort` applied to one folder the walk read, on its reading thread and before the walk takes
// the order of its subfolders from it, so the text, the document and the JSON all follow it.
#include <cstdint>
#include <unordered_map>

#include "lister/core/entry_order.h"
#include "platform/walk.h"

namespace lister {

/// A folder's total by its identity (FoundTotals::byIdentity).
using TotalsById = std::unordered_map<platform::FileId, std::uint64_t, platform::FileIdHash>;

/// Puts `folder`'s entries in `order`, their visits, sizes, times and unread marks with them.
/// Sizes and times are those read with the listing (the walk must read them for the Size and
/// Time keys); a folder's time is asked of the folder being read. By size a folder compares by
/// its total in `totals` (0 when none), which it also gets as its size in `folder.sizes`
/// (kNoTotal when none), for the drawing walk to show. Leaves the folder as it is once the walk
/// is dropped.
void SortFolder(platform::WalkFolder& folder, EntryOrder order, const TotalsById* totals = nullptr);

}  // namespace lister
