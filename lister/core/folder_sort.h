#pragma once
// `--sort` applied to one folder the walk read, on its reading thread and before the walk takes
// the order of its subfolders from it, so the text, the document and the JSON all follow it.
#include "lister/core/entry_order.h"
#include "platform/walk.h"

namespace lister {

/// Puts `folder`'s entries in `order`, their visits, sizes, times and unread marks with them.
/// Sizes and times are those read with the listing (the walk must read them for the Size and
/// Time keys); a folder's time is asked of the folder being read. Folders compare by size 0
/// (a folder's total is not known here). Leaves the folder as it is once the walk is dropped.
void SortFolder(platform::WalkFolder& folder, EntryOrder order);

}  // namespace lister
