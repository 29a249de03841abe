#pragma once
// The order of one folder's entries under `--sort` and `--dirs-first`, made where the folder is
// read (on a reading thread), so the walk stays parallel and in order and only one folder's
// entries are ever sorted at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/folder.h"

namespace lister {

enum class SortKey : std::uint8_t {
  Listing,  // as the folder lists them (no `--sort`)
  Name,     // case-blind, as the listing compares
  Version,  // natural: file1, file2, File3, file10
  Size,     // largest first; a folder by its total
  Time,     // newest first
};

struct EntryOrder {
  SortKey key = SortKey::Listing;
  bool foldersFirst = false;  // subfolders (and links to folders) before files, each group in
                              // `key`'s order
  /// Whether entries are moved at all: without either, the listing order stands as it is.
  bool Reorders() const { return key != SortKey::Listing || foldersFirst; }
};

/// What the size and time orders compare, one per entry.
struct EntryKeys {
  std::uint64_t size = 0;     // a file's size; a folder's total
  std::int64_t modified = 0;  // seconds since 1970 (UTC)
};

/// Puts `entries` in `order`, and `keys` with them index for index (`keys` may be empty unless
/// the key is Size or Time). Entries that compare equal keep the order they came in, so the
/// result is the same on every run. Returns false, the order unspecified, once `cancel` is set
/// (looked at every 65,536 comparisons).
bool SortEntries(std::vector<platform::Entry>& entries, std::vector<EntryKeys>& keys,
                 EntryOrder order, const std::atomic<bool>* cancel = nullptr);

/// The same order as SortEntries gives, as places: entry `from[i]` goes to place i; `from` is
/// left empty when nothing moves. For a folder whose other lists (visits, sizes) move with it.
bool SortedOrder(const std::vector<platform::Entry>& entries, const std::vector<EntryKeys>& keys,
                 EntryOrder order, std::vector<std::uint32_t>& from,
                 const std::atomic<bool>* cancel = nullptr);

/// Moves every element to the place SortedOrder gave it, in place, so the entries' names keep
/// the memory a walk reuses. Does nothing to an empty `items`.
template <class T>
void PermuteBy(std::vector<T>& items, const std::vector<std::uint32_t>& from) {
  if (items.empty() || from.size() != items.size()) return;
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

}  // namespace lister
