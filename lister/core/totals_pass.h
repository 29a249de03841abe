#pragma once
// The first of `--du`'s two walks: a folder's line and start tag come before its contents, so
// its total must be known before the folder begins. This walk, by the same rules as the one
// that draws, computes only the totals, one per folder entered, by its ordinal in walk order
// (8 bytes a folder); the drawing walk then reads them in the same order.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lister/core/entry_order.h"
#include "lister/core/folder_totals.h"
#include "lister/core/listing_rules.h"
#include "platform/walk_choices.h"

namespace lister {

/// The mark of a folder that could not be entered, which takes its ordinal but has no total.
inline constexpr std::uint64_t kNoTotal = UINT64_MAX;

struct FoundTotals {
  std::vector<std::uint64_t> byOrdinal;
  /// With `--sort=size` (whose order the totals decide), every folder's but the root's also
  /// by its identity: the drawing walk sorts by them, and shows them from there.
  std::unordered_map<platform::FileId, std::uint64_t, platform::FileIdHash> byIdentity;
};

/// Every folder's total below `root`, index i for the i-th folder the walk begins or cannot
/// enter (0 the root; one it cannot enter holds kNoTotal). Ends early, the totals cut short,
/// once `stopRequested` is set. Throws platform::SystemError when `root` cannot be opened. `order`
/// and `choices` as the drawing walk's, so both meet the folders in one order.
FoundTotals WalkTotals(const std::string& root, TotalKind kind, const ListingRules* rules,
                       std::size_t readers, const int& stopRequested, EntryOrder order = {},
                       platform::WalkChoices choices = {});

}  // namespace lister
