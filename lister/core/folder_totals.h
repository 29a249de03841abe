#pragma once
// Folder totals as du counts them: the sizes of the files below a folder at any depth, each
// file once, in the folder where the walk meets it first. The walk's consumer drives it in the
// walk's order (that order decides where a hard link counts, so reading threads must not), and
// keeps each folder's running total in the walk's own per-folder state: no stack here.
#include <cstdint>
#include <unordered_set>

#include "platform/file_usage.h"

namespace lister {

enum class TotalKind : std::uint8_t {
  Apparent,  // st_size, as `--du`
  Disk,      // st_blocks × 512, as `--du=disk`
};

/// A folder's running total, kept with the folder while it is open.
struct FolderTotal {
  std::uint64_t bytes = 0;
};

class FolderTotals {
 public:
  /// `everyFile`: remember every file met, not only those with more than one name; needed when
  /// a walk follows links, since then one file (or a whole folder) can be met along two paths.
  explicit FolderTotals(TotalKind kind, bool everyFile = false)
      : kind_(kind), everyFile_(everyFile) {}

  /// A file entry of the folder `folder` holds the total of, in the walk's order: adds its size
  /// unless its file was met before, and returns what it added. An entry whose file the system
  /// could not describe adds nothing.
  std::uint64_t File(FolderTotal& folder, const platform::FileUsage& usage);

  /// A folder ends: its total, now whole, goes into its parent's (none for the walk's root).
  static void End(const FolderTotal& done, FolderTotal* parent) {
    if (parent) parent->bytes += done.bytes;
  }

 private:
  TotalKind kind_;
  bool everyFile_;
  std::unordered_set<platform::FileId, platform::FileIdHash> seen_;
};

}  // namespace lister
