#pragma once
// The folders below a root, read one at a time in depth-first order with few descriptors open.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extractor/core/extract_rules.h"
#include "extractor/core/listing.h"

namespace extractor {

/// Lists the root, then every folder below it that IsEntered() picks, in the order the writer
/// of the list meets them: depth first, each folder when the writer reaches its entry, so every
/// entered folder gives exactly one listing.
///
/// A folder's descriptor stays open only while it still has folders to enter, so a chain of any
/// depth holds one or two; and never more than `maxOpen` are open at once: beyond that, or when
/// the system has no descriptor left, the shallower ones are closed and opened again from their
/// names when the walk comes back to them. No depth of tree runs into the descriptor limit, and
/// the system is only ever given single names, never a path that could be too long.
class FolderWalk {
 public:
  static constexpr std::size_t kMaxOpen = 256;

  /// `root` is open; `rootPrefix` is its path ending in the separator. `hidden` says whether
  /// hidden folders are entered; `rules`, when given, leaves out excluded folders and those
  /// below its depth limit. With `fileInfo` each listing carries its files' sizes and times.
  FolderWalk(platform::Folder root, std::string rootPrefix, bool hidden,
             std::size_t maxOpen = kMaxOpen, const ExtractRules* rules = nullptr,
             bool fileInfo = false);

  /// The next folder, or nothing when the walk is over. A folder that cannot be entered gives
  /// a listing with no entries and the errno; one that fails part way gives the entries read
  /// and the errno.
  std::shared_ptr<const Listing> Next();

 private:
  struct Level {
    std::string name;                        // in the parent's listing ("" for the root)
    std::size_t end = 0;                     // its path is path_ up to here
    std::optional<platform::Folder> folder;  // empty when no longer needed or closed to spare
    std::shared_ptr<const Listing> listing;
    std::size_t next = 0;  // the next entry to enter; the number of entries when none is left
  };

  /// Opens and lists the next folder to enter of level `k` (the deepest), pushing it as a
  /// level when it has folders to enter itself.
  std::shared_ptr<const Listing> Enter(std::size_t k);
  /// Opens folder `name` (full path `path`) of level `k`, closing shallower descriptors first
  /// when the budget is spent or the system has none left. Throws platform::SystemError.
  platform::Folder OpenBelow(std::size_t k, const std::string& name, const std::string& path);
  /// Level `k`'s descriptor, opened again from the nearest open level above when it was closed.
  platform::Folder& Handle(std::size_t k);
  /// Closes the descriptors of the levels between the root and level `k`; false when none was
  /// open.
  bool Spare(std::size_t k);
  /// Closes level `k`'s descriptor once it has no folder left to enter (never the root's).
  void ReleaseIfDone(std::size_t k);
  /// Leaves the deepest level.
  void Pop();
  /// The first entry of `listing` from `from` on that is entered, or its number of entries.
  /// `level` is that of the listing's entries (the root's are level 1).
  std::size_t NextEntered(const Listing& listing, std::size_t from, std::size_t level) const;

  std::vector<Level> levels_;
  std::string path_;  // the top level's path ending in the separator
  bool hidden_;
  std::size_t maxOpen_;
  const ExtractRules* rules_;
  bool fileInfo_;
  std::size_t open_ = 0;  // descriptors held below the root
};

}  // namespace extractor
