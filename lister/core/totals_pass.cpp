#include "lister/core/totals_pass.h"

#include "lister/core/tree_walk.h"
#include "platform/walk_steps.h"

namespace lister {
namespace {

// What a reading thread asks of one folder: the identity and sizes of each file it shows, in
// listing order.
struct FolderUsage {
  std::vector<platform::FileUsage> files;
  std::vector<platform::FileId> folders;  // of each subfolder entered, for totals by identity
  std::size_t nextFolder = 0;
  void Clear() {
    files.clear();
    folders.clear();
    nextFolder = 0;
  }
  std::size_t Bytes() const {
    return files.capacity() * sizeof(platform::FileUsage) +
           folders.capacity() * sizeof(platform::FileId);
  }
};

bool CountsAsFile(const platform::Entry& entry, platform::Visit visit) {
  return !entry.IsFolder() && visit != platform::Visit::Skip;
}

void CountFiles(FolderTotals& totals, FolderTotal& folder, const FolderUsage& usage) {
  for (const platform::FileUsage& file : usage.files) totals.File(folder, file);
}

}  // namespace

FoundTotals WalkTotals(const std::string& root, TotalKind kind, const ListingRules* rules,
                       std::size_t readers, const int& stopRequested, EntryOrder order,
                       platform::WalkChoices choices) {
  // By size, folders compare by totals not known yet: this walk takes them in listing order,
  // and keeps each total by the folder's identity for the drawing walk to sort by.
  const bool byIdentity = order.key == SortKey::Size;
  if (byIdentity) order.key = SortKey::Listing;
  platform::WalkRules walkRules = ListingWalkRules(rules, order, readers, choices);
  // A link counts as itself, as du counts it: what it names is counted where it lies, if below.
  platform::WalkSteps<FolderUsage> steps(
      platform::Folder::Open(root), std::move(walkRules),
      [byIdentity](const platform::WalkFolder& folder, FolderUsage& usage) {
        for (std::size_t i = 0; i < folder.entries.size(); ++i) {
          if (i % 4096 == 4095 && folder.Dropped()) return;
          if (byIdentity && folder.visits[i] == platform::Visit::Enter) {
            usage.folders.push_back(folder.reading->Usage(folder.entries[i].name, false).id);
          }
          if (!CountsAsFile(folder.entries[i], folder.visits[i])) continue;
          usage.files.push_back(folder.reading->Usage(folder.entries[i].name, false));
        }
      });
  FolderTotals totals(kind);
  FoundTotals found;
  std::vector<std::uint64_t>& byOrdinal = found.byOrdinal;
  struct Open {
    std::size_t ordinal;
    FolderTotal total;
    platform::FileId id;
  };
  platform::FileId entered{};  // of the subfolder whose entry came last
  std::vector<Open> open;      // the way down
  platform::WalkSteps<FolderUsage>::Step step;
  while (steps.Next(step)) {
    switch (step.kind) {
      case platform::WalkStep::Begin:
        open.push_back({byOrdinal.size(), {}, entered});
        byOrdinal.push_back(0);
        // The listing shows a folder's files before its subfolders (after them with
        // `--dirs-first`): a file with two names counts where its line comes first.
        if (!order.foldersFirst) CountFiles(totals, open.back().total, *step.made);
        break;
      case platform::WalkStep::Entry:
        if (byIdentity && step.visit() == platform::Visit::Enter &&
            step.made->nextFolder < step.made->folders.size()) {
          entered = step.made->folders[step.made->nextFolder++];
        }
        break;
      case platform::WalkStep::NotEntered: byOrdinal.push_back(kNoTotal); break;
      case platform::WalkStep::End: {
        if (order.foldersFirst) CountFiles(totals, open.back().total, *step.made);
        const Open done = open.back();
        open.pop_back();
        byOrdinal[done.ordinal] = done.total.bytes;
        if (byIdentity && done.ordinal > 0) found.byIdentity[done.id] = done.total.bytes;
        FolderTotals::End(done.total, open.empty() ? nullptr : &open.back().total);
        break;
      }
    }
    if (stopRequested != 0) steps.End();
  }
  return found;
}

}  // namespace lister
