#pragma once
// One folder of a walk through subfolders: its entries as the system listed them.
#include <vector>

#include "platform/folder.h"

namespace extractor {

/// A folder met by the walk. Immutable once made: the walk and the writer of the list share it.
struct Listing {
  std::vector<platform::Entry> entries;  // in listing order; those read before a failure
  int error = 0;  // errno when the folder could not be entered or read whole, else 0
};

/// True when the walk goes into `entry`: a real folder (links to folders are never entered),
/// and a hidden one only when hidden entries count.
inline bool IsEntered(const platform::Entry& entry, bool hidden) {
  return entry.kind == platform::EntryKind::Folder && (hidden || !entry.hidden);
}

}  // namespace extractor
