#pragma once
// The order of one folder's entries under `--sort` and `--dirs-first`, made where the folder is
// read (on a reading thread), so the walk stays parallel and in order and only one folder's
// entries are ever sorted at a time.
#include <atomic>
#include <cstdint>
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

}  // namespace lister
