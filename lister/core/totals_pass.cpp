#include "lister/core/totals_pass.h"

#include "lister/core/tree_walk.h"
#include "platform/walk_steps.h"

namespace lister {
namespace {

// What a reading thread asks of one folder: the identity and sizes of each file it shows, in
// listing order.
struct FolderUsage {
  std::vector<platform::FileUsage> files;
  void Clear() { files.clear(); }
  std::size_t Bytes() const { return files.capacity() * sizeof(platform::FileUsage); }
};

bool CountsAsFile(const platform::Entry& entry, platform::Visit visit) {
  return !entry.IsFolder() && visit != platform::Visit::Skip;
}

void CountFiles(FolderTotals& totals, FolderTotal& folder, const FolderUsage& usage) {
  for (const platform::FileUsage& file : usage.files) totals.File(folder, file);
}

}  // namespace

std::vector<std::uint64_t> WalkTotals(const std::string& root, TotalKind kind,
                                      const ListingRules* rules, std::size_t readers,
                                      const int& stopRequested, EntryOrder order) {
  platform::WalkRules walkRules = ListingWalkRules(rules, order, readers);
  // A link counts as itself, as du counts it: what it names is counted where it lies, if below.
  platform::WalkSteps<FolderUsage> steps(
      platform::Folder::Open(root), std::move(walkRules),
      [](const platform::WalkFolder& folder, FolderUsage& usage) {
        for (std::size_t i = 0; i < folder.entries.size(); ++i) {
          if (i % 4096 == 4095 && folder.Dropped()) return;
          if (!CountsAsFile(folder.entries[i], folder.visits[i])) continue;
          usage.files.push_back(folder.reading->Usage(folder.entries[i].name, false));
        }
      });
  FolderTotals totals(kind);
  std::vector<std::uint64_t> byOrdinal;
  struct Open {
    std::size_t ordinal;
    FolderTotal total;
  };
  std::vector<Open> open;  // the way down
  platform::WalkSteps<FolderUsage>::Step step;
  while (steps.Next(step)) {
    switch (step.kind) {
      case platform::WalkStep::Begin:
        open.push_back({byOrdinal.size(), {}});
        byOrdinal.push_back(0);
        // The listing shows a folder's files before its subfolders (after them with
        // `--dirs-first`): a file with two names counts where its line comes first.
        if (!order.foldersFirst) CountFiles(totals, open.back().total, *step.made);
        break;
      case platform::WalkStep::Entry: break;
      case platform::WalkStep::NotEntered: byOrdinal.push_back(kNoTotal); break;
      case platform::WalkStep::End: {
        if (order.foldersFirst) CountFiles(totals, open.back().total, *step.made);
        const Open done = open.back();
        open.pop_back();
        byOrdinal[done.ordinal] = done.total.bytes;
        FolderTotals::End(done.total, open.empty() ? nullptr : &open.back().total);
        break;
      }
    }
    if (stopRequested != 0) steps.End();
  }
  return byOrdinal;
}

}  // namespace lister
