#include "lister/core/tree_walk.h"

#include <memory>
#include <optional>
#include <utility>

#include "lister/core/folder_sort.h"
#include "lister/core/size_text.h"
#include "lister/core/totals_pass.h"
#include "lister/core/tree_document.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

constexpr std::string_view kFolderCloseLineAndEnd = "</Tree>\r\n";
static_assert(kFolderCloseLineAndEnd.substr(0, kFolderCloseLine.size()) == kFolderCloseLine &&
              kFolderCloseLineAndEnd.substr(kFolderCloseLine.size()) == kLineEnd);

}  // namespace

platform::Visit VisitOf(const platform::Entry& entry) {
  if (!entry.IsFolder()) return platform::Visit::Show;
  if (entry.hidden || entry.system) return platform::Visit::Skip;
  return entry.kind == platform::EntryKind::Folder ? platform::Visit::Enter : platform::Visit::Show;
}

platform::Visit VisitOf(const platform::Entry& entry, const ListingRules& rules,
                        std::size_t depth) {
  return rules.Apply(VisitOf(entry), entry, depth);
}

platform::WalkRules ListingWalkRules(const ListingRules* r, EntryOrder order, std::size_t readers,
                                     platform::WalkChoices choices, const TotalsById* totals) {
  platform::WalkRules rules;
  if (r && r->Active()) {
    rules.visit = [r](const platform::Entry& e, const platform::WalkPlace& place) {
      return VisitOf(e, *r, place.depth);
    };
  } else {
    rules.visit = [](const platform::Entry& e, const platform::WalkPlace&) { return VisitOf(e); };
  }
  rules.threads = readers;
  rules.choices = choices;
  if (order.Reorders()) {
    rules.prepare = [order, totals](platform::WalkFolder& folder) {
      SortFolder(folder, order, totals);
    };
  }
  if (order.key == SortKey::Size || order.key == SortKey::Time) {
    rules.sizes = platform::WalkSizes::Always;  // the keys are read with the listing
  }
  return rules;
}

platform::WalkRules TreeWalk::Rules() {
  platform::WalkRules rules =
      ListingWalkRules(setup_.rules, setup_.order, setup_.readers, setup_.choices,
                       setup_.totals && BySize() ? &setup_.totals->byIdentity : nullptr);
  // A window's events go on, and Stop is heard, while a large folder is read.
  if (setup_.whileWaiting) {
    rules.waiting = [this] {
      setup_.whileWaiting();
      return !Stopping();
    };
  }
  const RunOptions& options = setup_.options;
  const bool sizes =
      (options.ShowSize() || options.ShowTime() || setup_.readSizes || setup_.readTimes) &&
      !options.HideFiles();
  if (rules.sizes == platform::WalkSizes::Always) {
    // the order's keys need them
  } else if (options.Fixed()) {
    rules.sizes = sizes ? platform::WalkSizes::Always : platform::WalkSizes::Never;
  } else {
    rules.sizes = platform::WalkSizes::Hint;
    rules.sizesWanted = sizes;
  }
  return rules;
}

void TreeWalk::WalkDir(const std::string& path) {
  // Drawn ahead with the options as they are now; options that may change are checked line by
  // line, and a folder is drawn again when they have.
  drawers_.assign(1,
                  std::make_shared<const FolderDrawer>(setup_.options, setup_.document != nullptr));
  fixed_ = setup_.readers > 0 && setup_.options.Fixed();
  std::function<void()> beforeReuse;
  if (fixed_) {
    beforeReuse = [this] {
      setup_.text.Release();
      if (setup_.document) setup_.document->Release();
    };
  }
  // The root may be reached through links; the walk enters nothing else that is one.
  Steps steps(
      platform::Folder::Open(path), Rules(),
      [drawer = drawers_.front()](const platform::WalkFolder& folder, DrawnFolder& drawn) {
        drawer->Draw(folder, folder.path, drawn);
      },
      std::move(beforeReuse));
  // However the walk ends, the lines held by the outputs are written while the walk's folders
  // whose bytes they hold are still there: declared after the steps, this goes first.
  struct ReleaseAtEnd {
    WalkSetup& setup;
    ~ReleaseAtEnd() {
      setup.text.Release();
      if (setup.document) setup.document->Release();
    }
  } releaseAtEnd{setup_};
  // Leaving, also by an exception, stops the reading threads and waits for them.
  Walk(steps);
}

void TreeWalk::Walk(Steps& steps) {
  Step step;
  while (steps.Next(step)) {
    switch (step.kind) {
      case platform::WalkStep::Begin: Begin(steps, step); break;
      case platform::WalkStep::Entry:
        if (step.entry().IsFolder() && step.visit() != platform::Visit::Skip) {
          Subfolder(steps, step);
        }
        break;
      case platform::WalkStep::NotEntered:
        NotEntered(*step.folder);
        if (!Stopping()) setup_.yield();
        break;
      case platform::WalkStep::End:
        // `--dirs-first`: the files' lines after the subfolders', at the end of their folder.
        if (setup_.order.foldersFirst && step.made && !Stopping()) {
          step.made->nextText = 0;
          step.made->nextDocument = setup_.document ? 1 : 0;
          Files(steps, step);
        }
        End();
        // Back in the parent, which stayed open: children are opened relative to it, so
        // returning cannot fail and the process's current folder is never touched.
        if (step.Depth() > 0 && !Stopping()) setup_.yield();
        break;
    }
    if (Stopping()) steps.End();
  }
}

void TreeWalk::Begin(Steps& steps, Step& step) {
  const std::string& path = steps.Path();
  // By size the folders come in another order than the first walk's: each total came with its
  // entry (see SortFolder).
  const std::optional<std::uint64_t> total =
      BySize() && step.Depth() > 0 ? std::exchange(entering_, {}) : TotalOf(ordinal_);
  ++ordinal_;
  if (setup_.events && total) setup_.events->FolderSize(*total);
  if (setup_.events) setup_.events->OpenFolder(path, step.Depth() == 0 ? path : name_);
  if (setup_.progress) setup_.progress->folder = path;
  if (setup_.unreadIgnoreFile) {
    for (const platform::SystemError& unread : step.folder->unreadIgnoreFiles) {
      setup_.unreadIgnoreFile(unread);
    }
  }
  const RunOptions& options = setup_.options;
  DrawnFolder& drawn = *step.made;
  if (!fixed_ && !(drawn.by->SameFiles(options) && drawn.by->SameFileLines(options))) {
    Redraw(steps, step, true);
  }
  // The node's line depends on the path alone (and the total).
  if (setup_.document && total) {
    node_.assign(drawn.NextDocument());
    AddFolderSize(node_, *total);
    WriteNode(node_);
  } else if (setup_.document && fixed_) {
    HeldNode(drawn.NextDocumentWithEnd());
  } else if (setup_.document) {
    WriteNode(drawn.NextDocument());
  }
  if (options.HideFiles()) steps.WantSizes(false);
  if (!setup_.order.foldersFirst) Files(steps, step);
  // Past the file lines: at the first subfolder's line and the first link's node.
  drawn.nextText = drawn.files.size();
  drawn.nextDocument = setup_.document ? 1 + drawn.files.size() : 0;
}

void TreeWalk::Files(Steps& steps, Step& step) {
  const std::string& path = steps.Path();
  const RunOptions& options = setup_.options;
  DrawnFolder& drawn = *step.made;
  const platform::WalkFolder& folder = *step.folder;
  for (const std::uint32_t i : drawn.files) {
    if (fixed_) {
      setup_.yield();
      setup_.text.HeldLine(drawn.NextTextWithEnd());
      if (setup_.document) HeldNode(drawn.NextDocumentWithEnd());
    } else {
      if (!drawn.by->SameFileLines(options)) Redraw(steps, step, false);
      steps.WantSizes(options.ShowSize() || options.ShowTime() || setup_.readSizes ||
                      setup_.readTimes);
      setup_.yield();
      setup_.text.Line(drawn.NextText());
      if (setup_.document) WriteNode(drawn.NextDocument());
    }
    if (setup_.progress) ++setup_.progress->files;
    if (setup_.events) FileEvent(path, folder, i);
    if (Stopping()) break;
  }
}

void TreeWalk::Subfolder(Steps& steps, Step& step) {
  const platform::Entry& entry = step.entry();
  name_ = entry.name;
  DrawnFolder& drawn = *step.made;
  // The folder it enters is the next to begin.
  std::optional<std::uint64_t> total;
  if (step.visit() == platform::Visit::Enter && BySize()) {
    const auto& sizes = step.folder->sizes;
    if (step.index < sizes.size() && sizes[step.index] != kNoTotal) total = sizes[step.index];
    entering_ = total;
  } else if (step.visit() == platform::Visit::Enter) {
    total = TotalOf(ordinal_);
  }
  if (!fixed_ && !drawn.by->SameFolderLines(setup_.options)) Redraw(steps, step, false);
  if (total) {
    line_.assign(drawn.NextText()).append("(").append(FormatSize(*total)).append(")");
    setup_.text.Line(line_);
  } else if (fixed_) {
    setup_.text.HeldLine(drawn.NextTextWithEnd());
  } else {
    setup_.text.Line(drawn.NextText());
  }
  if (setup_.progress) ++setup_.progress->folders;
  if (step.visit() == platform::Visit::Enter) {
    // Its lines all written: long ones are not kept while the walk goes below.
    if (!drawn.FolderLinesLeft() && !setup_.order.foldersFirst) steps.LetGo();
    return;
  }
  // A link to a folder, or a folder past the depth limit: a line and an empty node.
  if (setup_.events && entry.type != platform::EntryType::Plain) {
    setup_.events->Special(platform::Join(steps.Path(), entry.name), entry.name, entry.type, true,
                           std::nullopt);
  } else if (setup_.events) {
    setup_.events->OpenFolder(platform::Join(steps.Path(), entry.name), entry.name);
    setup_.events->CloseFolder();
  }
  if (setup_.document) {
    if (fixed_) {
      HeldNode(drawn.NextDocumentWithEnd());
    } else {
      WriteNode(drawn.NextDocument());  // the path's alone
    }
    HeldNode(kFolderCloseLineAndEnd);
  }
  if (!Stopping()) setup_.yield();
}

void TreeWalk::NotEntered(const platform::WalkFolder& folder) {
  ++ordinal_;  // the first walk did not enter it either
  entering_.reset();
  if (!setup_.unreadable ||
      setup_.unreadable(folder.path, folder.error) != UnreadableFolder::Skip) {
    throw platform::SystemError(folder.error, folder.path);
  }
  // Its line is drawn; it gets an empty node and the walk goes on with the next one.
  if (setup_.progress) ++setup_.progress->skipped;
  if (setup_.events) setup_.events->SkippedFolder(folder.path, name_, folder.error);
  if (setup_.document) {
    FolderOpenLine(node_, folder.path);
    WriteNode(node_);
    WriteNode(kFolderCloseLine);
  }
}

void TreeWalk::End() {
  HeldNode(kFolderCloseLineAndEnd);
  if (setup_.events) setup_.events->CloseFolder();
}

void TreeWalk::Redraw(const Steps& steps, const Step& step, bool whole) {
  DrawnFolder& drawn = *step.made;
  const FolderDrawer* filesFrom = whole ? nullptr : drawn.by;
  // The drawer made last serves every folder after it while the options stay.
  const FolderDrawer& last = *drawers_.back();
  const bool sameFiles = filesFrom ? last.SameFilesAs(*filesFrom) : last.SameFiles(setup_.options);
  if (!sameFiles || !last.SameFileLines(setup_.options)) {
    drawers_.push_back(std::make_shared<const FolderDrawer>(setup_.options,
                                                            setup_.document != nullptr, filesFrom));
  }
  drawers_.back()->Draw(*step.folder, steps.Path(), drawn);
}

std::optional<std::uint64_t> TreeWalk::TotalOf(std::size_t ordinal) const {
  // A folder made or taken away between the two walks shifts the ordinals after it; past the
  // end there is nothing to show.
  if (!setup_.totals || ordinal >= setup_.totals->byOrdinal.size()) return std::nullopt;
  const std::uint64_t total = setup_.totals->byOrdinal[ordinal];
  if (total == kNoTotal) return std::nullopt;
  return total;
}

void TreeWalk::FileEvent(std::string_view path, const platform::WalkFolder& folder, std::size_t i) {
  std::optional<std::uint64_t> size;
  if (setup_.readSizes || setup_.options.ShowSize()) size = folder.Size(i);
  const platform::Entry& entry = folder.entries[i];
  // Times come with the sizes read with the listing (the folder's own entries, no link followed).
  if (setup_.readTimes && folder.sizesRead && folder.modified[i] != platform::kUnknownTime) {
    setup_.events->Modified(folder.modified[i]);
  }
  if (entry.type == platform::EntryType::Plain) {
    setup_.events->File(entry.name, size);
  } else {
    setup_.events->Special(platform::Join(path, entry.name), entry.name, entry.type, false, size);
  }
}

void TreeWalk::WriteNode(std::string_view line) {
  if (setup_.document) setup_.document->Line(line);
}

void TreeWalk::HeldNode(std::string_view lineAndEnd) {
  if (setup_.document) setup_.document->HeldLine(lineAndEnd);
}

}  // namespace lister
