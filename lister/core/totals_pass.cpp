#include "lister/core/totals_pass.h"

#include "lister/core/tree_walk.h"
#include "platform/walk_steps.h"

namespace lister {
namespace {

// What a reading thread asks of one folder: the identity and sizes of each file it shows, in
// listing order.
struct FolderUsage {
  std::vector<platform::FileUsage> files;
  std::size_t next = 0;
  void Clear() {
    files.clear();
    next = 0;
  }
  std::size_t Bytes() const { return files.capacity() * sizeof(platform::FileUsage); }
};

bool CountsAsFile(const platform::Entry& entry, platform::Visit visit) {
  return !entry.IsFolder() && visit != platform::Visit::Skip;
}

}  // namespace

std::vector<std::uint64_t> WalkTotals(const std::string& root, TotalKind kind,
                                      const ListingRules* rules, std::size_t readers,
                                      const int& stopRequested) {
  platform::WalkRules walkRules;
  if (rules && rules->Active()) {
    walkRules.visit = [rules](const platform::Entry& e, const platform::WalkPlace& place) {
      return VisitOf(e, *rules, place.depth);
    };
  } else {
    walkRules.visit = [](const platform::Entry& e, const platform::WalkPlace&) {
      return VisitOf(e);
    };
  }
  walkRules.threads = readers;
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
        break;
      case platform::WalkStep::Entry:
        if (step.made && CountsAsFile(step.entry(), step.visit()) &&
            step.made->next < step.made->files.size()) {
          totals.File(open.back().total, step.made->files[step.made->next++]);
        }
        break;
      case platform::WalkStep::NotEntered: byOrdinal.push_back(kNoTotal); break;
      case platform::WalkStep::End: {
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
