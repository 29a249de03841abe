#pragma once
// One folder of a walk through subfolders: its entries as the system listed them.
#include <vector>

#include "extractor/core/extract_rules.h"
#include "platform/folder.h"

namespace extractor {

/// A folder met by the walk. Immutable once made: the walk and the writer of the list share it.
struct Listing {
  std::vector<platform::Entry> entries;  // in listing order; those read before a failure
  int error = 0;  // errno when the folder could not be entered or read whole, else 0
  std::vector<platform::FileInfo> infos;  // per entry (files only), when the walk reads them
};

/// True when the walk goes into `entry`: a real folder (links to folders are never entered)
/// that is not the system's own (lost+found at a mount point's root), a hidden one only when
/// hidden entries count; with `rules`, one that no mask excludes, at a `level` (the listed
/// folder's subfolders are level 1) its depth limit enters.
inline bool IsEntered(const platform::Entry& entry, bool hidden,
                      const ExtractRules* rules = nullptr, std::size_t level = 1) {
  return entry.kind == platform::EntryKind::Folder && (hidden || !entry.hidden) && !entry.system &&
         (!rules || (rules->Enters(level) && !rules->Excludes(entry.name)));
}

}  // namespace extractor
