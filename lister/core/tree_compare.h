#pragma once
// The comparison of two listings in one pass: the earlier one read from a snapshot as the later
// one arrives (from a second snapshot, or from a walk), both in the walk's order, so memory is
// bounded by the tree's depth, never by its size. It reports every entry added, removed or
// changed (a file whose size or time differs, where both sides know them) and the folders on
// the way to them, nothing else; a folder added or removed is reported with everything below.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/listed_entry.h"
#include "lister/core/snapshot_reader.h"

namespace lister {

enum class Change : std::uint8_t { None, Added, Removed, Changed };

/// "added", "removed", "changed" ("" for None).
std::string_view ChangeName(Change change);

struct ReportedEntry {
  std::string_view name;
  EntryType type = EntryType::File;
  bool folder = false;
  Change change = Change::None;  // None: the root, or a folder on the way to a change
  // The later side's; for a removed entry the earlier side's.
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> modified;
  // A changed entry's earlier values.
  std::optional<std::uint64_t> oldSize;
  std::optional<std::int64_t> oldModified;
};

/// Where the report goes, in the walk's order: the root begins first, every folder reported
/// (on the way, added or removed) begins before what is reported below it and ends after.
class CompareSink {
 public:
  virtual ~CompareSink() = default;
  virtual void BeginFolder(const ReportedEntry& folder) = 0;
  virtual void Entry(const ReportedEntry& entry) = 0;
  virtual void EndFolder() = 0;
};

struct CompareCounts {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  std::uint64_t grown = 0;       // bytes: added files, and files that grew by so much
  std::uint64_t shrunk = 0;      // bytes: removed files, and files that shrank by so much
  std::uint64_t uncompared = 0;  // folders unread on either side: their entries not compared
  bool Any() const { return added + removed + changed != 0; }
};

class TreeCompare : public ListingEvents {
 public:
  /// Compares the listing in `before` with the one given to this object's events. `uncompared`
  /// is told the path of each folder that either side could not read (its entries are not
  /// compared); it may be empty.
  TreeCompare(SnapshotReader& before, CompareSink& out,
              std::function<void(const std::string& path)> uncompared = nullptr);

  // The later listing. Throws SnapshotError when `before` turns out not to be a snapshot.
  void BeginFolder(const ListedEntry& folder) override;
  void Entry(const ListedEntry& entry) override;
  void EndFolder() override;

  /// True once the later listing's root has ended (and `before` was read to its end).
  bool Done() const { return done_; }
  const CompareCounts& counts() const { return counts_; }

 private:
  enum class Side : std::uint8_t {
    Both,     // on both sides: compared entry by entry
    Added,    // the later side's only
    Ignored,  // not compared (unread on a side)
  };
  struct Frame {
    Side side;
    bool announced;
    EntryType type;
    std::string name;
  };

  void Item(const ListedEntry& entry);
  void Pull();
  bool OldItem() const;
  /// Reports the earlier side's entry at hand as removed (with everything below), or only
  /// passes it when `report` is false; either way the next one is at hand after.
  void PassOld(bool report);
  void Announce();
  void Report(const ListedEntry& entry, Change change, const ListedEntry* before = nullptr);
  void Push(Side side, bool announced, const ListedEntry& entry);
  void Uncompared();

  SnapshotReader& before_;
  CompareSink& out_;
  std::function<void(const std::string&)> uncompared_;
  const SnapshotEvent* old_ = nullptr;  // the earlier side's event at hand
  std::vector<Frame> frames_;
  CompareCounts counts_;
  bool done_ = false;
};

}  // namespace lister
