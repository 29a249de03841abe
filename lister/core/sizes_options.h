#pragma once
// Ramivue's options for sizes, times and order: `--du[=disk]`, `--time`, `--sort=KEY`,
// `--dirs-first`, and the walk's own (see platform/walk_choices.h). Parsed here row by row, so
// the command line's option table takes them as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/entry_order.h"
#include "lister/core/folder_totals.h"
#include "platform/walk_choices.h"

namespace lister {

struct SizesOptions {
  std::optional<TotalKind> totals;  // `--du` Apparent, `--du=disk` Disk
  bool time = false;                // `--time`
  EntryOrder order;                 // `--sort`, `--dirs-first`
  platform::WalkChoices walk;

  /// `--sort=size` orders folders by their totals, so it makes them as `--du` does.
  std::optional<TotalKind> TotalsMade() const {
    if (!totals && order.key == SortKey::Size) return TotalKind::Apparent;
    return totals;
  }
  /// Sizes are shown on file lines (as `--size`) whenever totals are made.
  bool ShowsSizes() const { return TotalsMade().has_value(); }
};

/// The key `--sort` names: "name", "version", "size" or "time".
std::optional<SortKey> ParseSortKey(std::string_view value);

/// The help rows of these options (the walk's included), for the usage text.
const std::vector<platform::OptionHelp>& SizesOptionHelp();

/// Takes `args[i]` when it is one of these options, and its value from `args[i + 1]` for
/// `--sort KEY` (moving `i` past it). `given` holds the names taken so far.
platform::OptionTake TakeSizesOption(const std::vector<std::string_view>& args, std::size_t& i,
                                     SizesOptions& options, std::vector<std::string>& given,
                                     std::string& problem);

}  // namespace lister
