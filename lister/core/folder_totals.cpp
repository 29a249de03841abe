#include "lister/core/folder_totals.h"

namespace lister {

std::uint64_t FolderTotals::File(FolderTotal& folder, const platform::FileUsage& usage) {
  if (!usage.known) return 0;
  // A file with one name is met once, so only files with more need remembering; a walk of a
  // million files keeps its set small.
  if ((everyFile_ || usage.links > 1) && !seen_.insert(usage.id).second) return 0;
  const std::uint64_t bytes = kind_ == TotalKind::Disk ? usage.disk : usage.apparent;
  folder.bytes += bytes;
  return bytes;
}

}  // namespace lister
