#include "lister/core/tree_walk.h"

#include <memory>
#include <optional>

#include "lister/core/size_text.h"
#include "lister/core/tree_document.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

constexpr std::string_view kFolderCloseLineAndEnd = "</Tree>\r\n";
static_assert(kFolderCloseLineAndEnd.substr(0, kFolderCloseLine.size()) == kFolderCloseLine &&
              kFolderCloseLineAndEnd.substr(kFolderCloseLine.size()) == kLineEnd);

void AppendDisplayName(std::string& out, std::string_view name) {
  if (platform::IsDisplayable(name)) {
    out.append(name);
  } else {
    out.append(platform::DisplayText(name));
  }
}

}  // namespace

platform::Visit VisitOf(const platform::Entry& entry) {
  if (!entry.IsFolder()) return platform::Visit::Show;
  if (entry.hidden || entry.system) return platform::Visit::Skip;
  return entry.kind == platform::EntryKind::Folder ? platform::Visit::Enter : platform::Visit::Show;
}

platform::Visit VisitOf(const platform::Entry& entry, const ListingRules& rules,
                        std::size_t depth) {
  const platform::Visit visit = VisitOf(entry);
  if (visit == platform::Visit::Skip) return visit;
  if (rules.Excludes(entry.name)) return platform::Visit::Skip;
  if (visit == platform::Visit::Enter && !rules.Enters(depth + 1)) return platform::Visit::Show;
  return visit;
}

platform::WalkRules TreeWalk::Rules() {
  platform::WalkRules rules;
  if (const ListingRules* r = setup_.rules; r && r->Active()) {
    rules.visit = [r](const platform::Entry& e, const platform::WalkPlace& place) {
      return VisitOf(e, *r, place.depth);
    };
  } else {
    rules.visit = [](const platform::Entry& e, const platform::WalkPlace&) { return VisitOf(e); };
  }
  rules.threads = setup_.readers;
  // A window's events go on, and Stop is heard, while a large folder is read.
  if (setup_.whileWaiting) {
    rules.waiting = [this] {
      setup_.whileWaiting();
      return !Stopping();
    };
  }
  const RunOptions& options = setup_.options;
  const bool sizes = (options.ShowSize() || setup_.readSizes) && !options.HideFiles();
  if (options.Fixed()) {
    rules.sizes = sizes ? platform::WalkSizes::Always : platform::WalkSizes::Never;
  } else {
    rules.sizes = platform::WalkSizes::Hint;
    rules.sizesWanted = sizes;
  }
  // Drawn ahead with the options as they are now; options that may change are checked line by
  // line. A walk in step draws every line when it comes to it.
  drawer_.reset();
  fixed_ = false;
  if (setup_.readers > 0) {
    drawer_ = std::make_shared<const FolderDrawer>(options, setup_.document != nullptr);
    rules.prepare = [drawer = drawer_](platform::WalkFolder& folder) { drawer->Draw(folder); };
    fixed_ = options.Fixed();
  }
  return rules;
}

void TreeWalk::WalkDir(const std::string& path) {
  // The root may be reached through links; the walk enters nothing else that is one.
  platform::Walk walk(platform::Folder::Open(path), Rules());
  // Leaving, also by an exception, stops the reading threads and waits for them.
  Walk(walk);
}

void TreeWalk::Walk(platform::Walk& walk) {
  // However the walk ends, the lines held by the outputs are written while their folders are
  // still here.
  struct ReleaseAtEnd {
    TreeWalk& tree;
    platform::Walk& walk;
    ~ReleaseAtEnd() { tree.ReleaseSpent(walk); }
  } releaseAtEnd{*this, walk};
  frames_.clear();
  auto root = walk.Next();
  if (!root) return;  // stopped while it was read
  const std::string rootPath = root->path;
  Enter(walk, std::move(root), rootPath);
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (Stopping() || top.next == top.subfolders.size()) {
      Leave(walk);
      // Back in the parent. The parent stayed open and children are opened relative to it, so
      // returning to it cannot fail and the process's current folder is never touched.
      if (!frames_.empty() && !Stopping()) setup_.yield();
      continue;
    }
    const std::size_t i = top.subfolders[top.next++];
    const platform::Entry& entry = top.folder->entries[i];
    if (fixed_) {
      setup_.text.HeldLine(top.drawn.NextTextWithEnd());
    } else if (drawer_ && drawer_->SameFolderLines(setup_.options)) {
      setup_.text.Line(top.drawn.NextText());
    } else {
      if (drawer_) top.drawn.NextText();
      StartLine(PrefixMode::Bare);
      AppendDisplayName(line_, entry.name);
      setup_.text.Line(line_);
    }
    if (setup_.progress) ++setup_.progress->folders;
    if (top.folder->visits[i] != platform::Visit::Enter) {
      WalkLink(top, entry);
      if (!Stopping()) setup_.yield();
      continue;
    }
    auto child = walk.Next();
    if (!child) continue;  // stopped while it was read: the frames are left as they are
    if (!child->entered) {
      Skip(walk, std::move(child), entry.name);
      if (!Stopping()) setup_.yield();
      continue;
    }
    if (top.next == top.subfolders.size()) DropSpentLines(walk, top);
    Enter(walk, std::move(child), entry.name);
  }
}

void TreeWalk::Skip(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder,
                    std::string_view name) {
  if (!setup_.unreadable ||
      setup_.unreadable(folder->path, folder->error) != UnreadableFolder::Skip) {
    throw platform::SystemError(folder->error, folder->path);
  }
  // Its line is drawn; it gets an empty node and the walk goes on with the next one.
  if (setup_.progress) ++setup_.progress->skipped;
  if (setup_.events) setup_.events->SkippedFolder(folder->path, name, folder->error);
  if (setup_.document) {
    FolderOpenLine(node_, folder->path);
    WriteNode(node_);
    WriteNode(kFolderCloseLine);
  }
  walk.Recycle(std::move(folder));
}

void TreeWalk::Enter(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder,
                     std::string_view name) {
  if (setup_.events) setup_.events->OpenFolder(folder->path, name);
  if (setup_.progress) setup_.progress->folder = folder->path;
  Push(std::move(folder));
  Frame& frame = frames_.back();
  // The node's line depends on the path alone.
  if (setup_.document && fixed_) {
    HeldNode(frame.drawn.NextDocumentWithEnd());
  } else if (setup_.document && drawer_) {
    WriteNode(frame.drawn.NextDocument());
  } else if (setup_.document) {
    FolderOpenLine(node_, path_);
    WriteNode(node_);
  }
  if (setup_.options.HideFiles()) {
    walk.WantSizes(false);
  } else {
    ListFiles(walk, frame);
  }
  if (drawer_) frame.drawn.SkipFiles(setup_.document != nullptr);
  // Its files are drawn: the folder's descriptor, kept for their sizes, goes back.
  frame.folder->folder.reset();
}

void TreeWalk::Push(std::unique_ptr<platform::WalkFolder> folder) {
  const platform::WalkFolder& f = *folder;
  Frame frame{f.path.size(), 0, 0, 0, std::move(folder), {}, 0, {}};
  for (std::size_t i = 0; i < f.entries.size(); ++i) {
    if (f.entries[i].IsFolder() && f.visits[i] != platform::Visit::Skip) {
      frame.subfolders.push_back(i);
    }
  }
  frame.drawn.drawn = static_cast<const DrawnFolder*>(f.prepared.get());
  Extend(frame);
  // path_ tells it from here on: a deep folder's own copy would make memory grow with the
  // square of the depth.
  if (frame.folder->path.capacity() > kKeptBytes) std::string().swap(frame.folder->path);
  frames_.push_back(std::move(frame));
}

void TreeWalk::DropSpentLines(platform::Walk& walk, Frame& frame) {
  if (!frame.drawn.drawn || frame.drawn.drawn->Bytes() <= kKeptBytes) return;
  const std::size_t bytes = frame.drawn.drawn->Bytes();
  frame.drawn.drawn = nullptr;
  if (!fixed_) {
    frame.folder->prepared.reset();
    return;
  }
  spentLines_.push_back(std::move(frame.folder->prepared));
  spentBytes_ += bytes;
  ReleaseSpentWhenMany(walk);
}

void TreeWalk::Spend(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder) {
  if (!fixed_) {
    walk.Recycle(std::move(folder));
    return;
  }
  if (const auto* drawn = static_cast<const DrawnFolder*>(folder->prepared.get())) {
    spentBytes_ += drawn->Bytes();
  }
  spent_.push_back(std::move(folder));
  ReleaseSpentWhenMany(walk);
}

void TreeWalk::ReleaseSpentWhenMany(platform::Walk& walk) {
  if (spent_.size() >= kMostSpent || spentBytes_ >= kMostSpentBytes) ReleaseSpent(walk);
}

void TreeWalk::ReleaseSpent(platform::Walk& walk) {
  setup_.text.Release();
  if (setup_.document) setup_.document->Release();
  for (auto& folder : spent_) walk.Recycle(std::move(folder));
  spent_.clear();
  spentLines_.clear();
  spentBytes_ = 0;
}

void TreeWalk::Extend(Frame& frame) {
  // A child's columns and stem extend its parent's by the part of its path after the parent's.
  const std::size_t parentEnd = frames_.empty() ? 0 : frames_.back().end;
  const std::string& path = frame.folder->path;
  const std::string_view added = std::string_view(path).substr(parentEnd);
  if (frames_.empty()) {
    path_.clear();
    columns_.clear();
    stem_.clear();
    columnGlyphs_ = shownGlyphs_;
  }
  path_.append(added);
  if (fixed_) return;  // lines drawn ahead need nothing of the folders above
  AppendColumns(columns_, added, columnGlyphs_);
  if (setup_.document) {
    if (frames_.empty()) {
      stem_ = FileUrlStem(path);
    } else {
      std::string_view name = added;
      if (name.front() == platform::kSeparator) name.remove_prefix(1);  // what Join put there
      AppendUrlAttribute(stem_, platform::Join(name, ""));
    }
  }
  frame.columnsEnd = columns_.size();
  frame.stemEnd = stem_.size();
  frame.lastNameWidth = LastNameWidth(path);
}

void TreeWalk::Leave(platform::Walk& walk) {
  HeldNode(kFolderCloseLineAndEnd);
  if (setup_.events) setup_.events->CloseFolder();
  Spend(walk, std::move(frames_.back().folder));
  frames_.pop_back();
  if (frames_.empty()) return;
  const Frame& top = frames_.back();
  path_.resize(top.end);
  if (fixed_) return;
  columns_.resize(top.columnsEnd);
  stem_.resize(top.stemEnd);
}

void TreeWalk::ListFiles(platform::Walk& walk, Frame& frame) {
  if (!drawer_ || !drawer_->SameFiles(setup_.options)) {
    ListFilesInOrder(walk, frame);
    return;
  }
  const DrawnFolder& drawn = *frame.drawn.drawn;
  const platform::WalkFolder& folder = *frame.folder;
  if (fixed_) {
    for (const std::uint32_t i : drawn.files) {
      setup_.yield();
      setup_.text.HeldLine(frame.drawn.NextTextWithEnd());
      if (setup_.document) HeldNode(frame.drawn.NextDocumentWithEnd());
      if (setup_.progress) ++setup_.progress->files;
      if (setup_.events) FileEvent(folder, i);
      if (Stopping()) break;
    }
    return;
  }
  for (const std::uint32_t i : drawn.files) {
    const std::string_view text = frame.drawn.NextText();
    const std::string_view node = setup_.document ? frame.drawn.NextDocument() : "";
    if (drawer_->SameFileLines(setup_.options)) {
      walk.WantSizes(setup_.options.ShowSize() || setup_.readSizes);
      setup_.yield();
      setup_.text.Line(text);
      WriteNode(node);
      if (setup_.progress) ++setup_.progress->files;
    } else {
      FileLine(walk, folder, i);
    }
    if (setup_.events) FileEvent(folder, i);
    if (Stopping()) break;
  }
}

void TreeWalk::FileEvent(const platform::WalkFolder& folder, std::size_t i) {
  std::optional<std::uint64_t> size;
  if (setup_.readSizes || setup_.options.ShowSize()) size = folder.Size(i);
  const platform::Entry& entry = folder.entries[i];
  if (entry.type == platform::EntryType::Plain) {
    setup_.events->File(entry.name, size);
  } else {
    setup_.events->Special(platform::Join(path_, entry.name), entry.name, entry.type, false, size);
  }
}

void TreeWalk::ListFilesInOrder(platform::Walk& walk, const Frame& frame) {
  const platform::WalkFolder& folder = *frame.folder;
  const std::string mask = setup_.options.FileMask();
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    const platform::Entry& file = folder.entries[i];
    if (file.IsFolder() || folder.visits[i] == platform::Visit::Skip) continue;
    if (!platform::MatchesMask(mask, file.name)) continue;
    FileLine(walk, folder, i);
    if (setup_.events) FileEvent(folder, i);
    if (Stopping()) break;
  }
}

void TreeWalk::FileLine(platform::Walk& walk, const platform::WalkFolder& folder, std::size_t i) {
  const platform::Entry& file = folder.entries[i];
  StartLine(setup_.options.SpacesForFolderLines() ? PrefixMode::Bare : PrefixMode::Branch);
  std::string sizeText;
  const bool showSize = setup_.options.ShowSize();
  walk.WantSizes(showSize || setup_.readSizes);
  if (showSize) sizeText = "(" + FormatSize(folder.Size(i)) + ")";
  setup_.yield();
  AppendDisplayName(line_, file.name);
  line_.append(sizeText);
  setup_.text.Line(line_);
  if (setup_.progress) ++setup_.progress->files;
  if (setup_.document) {
    FileNodeLineUnder(node_, stem_, file.name, sizeText, file.type);
    WriteNode(node_);
  }
}

void TreeWalk::WalkLink(Frame& frame, const platform::Entry& entry) {
  const std::string& name = entry.name;
  if (setup_.events && entry.type != platform::EntryType::Plain) {
    setup_.events->Special(platform::Join(path_, name), name, entry.type, true, std::nullopt);
  } else if (setup_.events) {
    setup_.events->OpenFolder(platform::Join(path_, name), name);
    setup_.events->CloseFolder();
  }
  if (!setup_.document) return;
  if (fixed_) {
    HeldNode(frame.drawn.NextDocumentWithEnd());
  } else if (drawer_) {
    WriteNode(frame.drawn.NextDocument());  // the path's alone
  } else {
    FolderOpenLine(node_, platform::Join(path_, name), entry.type);
    WriteNode(node_);
  }
  HeldNode(kFolderCloseLineAndEnd);
}

void TreeWalk::StartLine(PrefixMode mode) {
  const auto refresh = [](std::string& given, std::string& shown, std::string now) {
    if (now == given) return;
    shown = platform::DisplayText(now);
    given = std::move(now);
  };
  refresh(readGlyphs_.vertical, shownGlyphs_.vertical, setup_.options.VerticalGlyph());
  refresh(readGlyphs_.space, shownGlyphs_.space, setup_.options.SpaceGlyph());
  if (mode == PrefixMode::Branch) {
    refresh(readGlyphs_.branch, shownGlyphs_.branch, setup_.options.BranchGlyph());
    refresh(readGlyphs_.horizontal, shownGlyphs_.horizontal, setup_.options.HorizontalGlyph());
  }
  if (shownGlyphs_.vertical != columnGlyphs_.vertical || shownGlyphs_.space != columnGlyphs_.space)
    RedrawColumns();
  const Frame& top = frames_.back();
  line_.assign(columns_, 0, top.columnsEnd);
  AppendPrefixEnd(line_, top.lastNameWidth, mode, shownGlyphs_);
}

void TreeWalk::RedrawColumns() {
  columnGlyphs_ = shownGlyphs_;
  columns_.clear();
  std::size_t start = 0;
  for (Frame& frame : frames_) {
    AppendColumns(columns_, std::string_view(path_).substr(start, frame.end - start),
                  columnGlyphs_);
    frame.columnsEnd = columns_.size();
    start = frame.end;
  }
}

void TreeWalk::WriteNode(std::string_view line) {
  if (setup_.document) setup_.document->Line(line);
}

void TreeWalk::HeldNode(std::string_view lineAndEnd) {
  if (setup_.document) setup_.document->HeldLine(lineAndEnd);
}

}  // namespace lister
