#include "lister/core/tree_walk.h"

#include <memory>
#include <optional>
#include <system_error>

#include "lister/core/direct_reader.h"
#include "lister/core/read_ahead_reader.h"
#include "lister/core/size_text.h"
#include "lister/core/tree_document.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

void AppendDisplayName(std::string& out, std::string_view name) {
  if (platform::IsDisplayable(name)) {
    out.append(name);
  } else {
    out.append(platform::DisplayText(name));
  }
}

}  // namespace

void TreeWalk::WalkDir(const std::string& path) {
  std::unique_ptr<FolderReader> reader;
  EnterRule rule;
  if (hooks_.rules) {
    rule = [this](const platform::Entry& e, std::size_t level) { return Enters(e, level); };
  }
  if (hooks_.readAhead) {
    try {
      reader = std::make_unique<ReadAheadReader>(
          path, (hooks_.options.ShowSize() || hooks_.readSizes) && !hooks_.options.HideFiles(),
          rule);
    } catch (const std::system_error&) {
      // No thread to be had: the folders are read in step, as they always may be.
    }
  }
  if (!reader) reader = std::make_unique<DirectReader>(rule);
  // Leaving, also by an exception, stops a reading thread and waits for it.
  Walk(*reader, path);
}

void TreeWalk::Walk(FolderReader& reader, const std::string& path) {
  frames_.clear();
  reader.EnterRoot(path);
  Enter(reader, path, path);
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (Stopping() || top.next == top.subfolders.size()) {
      Leave(reader);
      // Back in the parent. The parent stayed open and children are opened relative to it, so
      // returning to it cannot fail and the process's current folder is never touched.
      if (!frames_.empty() && !Stopping()) hooks_.yield();
      continue;
    }
    const platform::Entry& entry = top.subfolders[top.next++];
    if (!Lists(entry)) continue;
    Prefix(PrefixMode::Bare);
    AppendDisplayName(line_, entry.name);
    hooks_.text.Line(line_);
    std::string childPath = platform::Join(path_, entry.name);
    if (!IsEntered(entry) || !Enters(entry, frames_.size())) {
      WalkLink(childPath, entry.name);
      if (!Stopping()) hooks_.yield();
      continue;
    }
    if (!EnterChild(reader, entry, childPath)) {
      if (!Stopping()) hooks_.yield();
      continue;
    }
    // The entry stays where it is when frames_ grows: a frame's subfolders move, not copy.
    Enter(reader, std::move(childPath), entry.name);
  }
}

bool TreeWalk::Enters(const platform::Entry& subfolder, std::size_t level) const {
  return !hooks_.rules || (hooks_.rules->Enters(level) && !hooks_.rules->Excludes(subfolder.name));
}

bool TreeWalk::EnterChild(FolderReader& reader, const platform::Entry& entry, std::string& path) {
  try {
    reader.EnterChild(entry.name, path);
    return true;
  } catch (const platform::SystemError& e) {
    if (!hooks_.unreadable || hooks_.unreadable(path, e.error()) != UnreadableFolder::Skip) throw;
    // Skipped: its line stays, with an empty node, and the walk goes on with the next one.
    if (hooks_.events) hooks_.events->SkippedFolder(path, entry.name, e.error());
    if (hooks_.document) {
      FolderOpenLine(node_, path);
      Document(node_);
      Document(kFolderCloseLine);
    }
    return false;
  }
}

void TreeWalk::Enter(FolderReader& reader, std::string path, std::string_view name) {
  if (hooks_.events) hooks_.events->OpenFolder(path, name);
  if (hooks_.document) {
    FolderOpenLine(node_, path);
    Document(node_);
  }
  FolderListing listing = reader.List();
  Push(std::move(path), std::move(listing.subfolders));
  if (hooks_.options.HideFiles()) {
    reader.WantSizes(false);
  } else {
    ListFiles(listing, reader);
  }
  reader.Return(std::move(listing.files));
}

void TreeWalk::Push(std::string path, std::vector<platform::Entry> subfolders) {
  // A child's columns and stem extend its parent's by the part of its path after the parent's.
  const std::size_t parentEnd = frames_.empty() ? 0 : frames_.back().end;
  const std::string_view added = std::string_view(path).substr(parentEnd);
  if (frames_.empty()) {
    columns_.clear();
    stem_.clear();
    drawn_ = shown_;
  }
  AppendColumns(columns_, added, drawn_);
  if (hooks_.document) {
    if (frames_.empty()) {
      stem_ = FileUrlStem(path);
    } else {
      std::string_view name = added;
      if (name.front() == platform::kSeparator) name.remove_prefix(1);  // what Join put there
      AppendUrlAttribute(stem_, platform::Join(name, ""));
    }
  }
  frames_.push_back(
      {path.size(), columns_.size(), stem_.size(), LastNameWidth(path), std::move(subfolders), 0});
  path_ = std::move(path);
}

void TreeWalk::Leave(FolderReader& reader) {
  Document(kFolderCloseLine);
  if (hooks_.events) hooks_.events->CloseFolder();
  reader.Return(std::move(frames_.back().subfolders));
  frames_.pop_back();
  reader.Leave();
  if (frames_.empty()) return;
  const Frame& top = frames_.back();
  path_.resize(top.end);
  columns_.resize(top.columnsEnd);
  stem_.resize(top.stemEnd);
}

void TreeWalk::ListFiles(const FolderListing& listing, FolderReader& reader) {
  const std::string mask = hooks_.options.FileMask();
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const platform::Entry& file = listing.files[i];
    if (!platform::MatchesMask(mask, file.name) || !Lists(file)) continue;
    Prefix(hooks_.options.SpacesForFolderLines() ? PrefixMode::Bare : PrefixMode::Branch);
    std::string sizeText;
    const bool showSize = hooks_.options.ShowSize();
    reader.WantSizes(showSize || hooks_.readSizes);
    std::optional<std::uint64_t> size;
    if (showSize || hooks_.readSizes) size = FileSize(listing, i);
    if (showSize) sizeText = "(" + FormatSize(*size) + ")";
    hooks_.yield();
    AppendDisplayName(line_, file.name);
    line_.append(sizeText);
    hooks_.text.Line(line_);
    if (hooks_.document) {
      FileNodeLineUnder(node_, stem_, file.name, sizeText);
      Document(node_);
    }
    if (hooks_.events) hooks_.events->File(file.name, size);
    if (Stopping()) break;
  }
}

void TreeWalk::WalkLink(const std::string& path, std::string_view name) {
  if (hooks_.events) {
    hooks_.events->OpenFolder(path, name);
    hooks_.events->CloseFolder();
  }
  if (!hooks_.document) return;
  FolderOpenLine(node_, path);
  Document(node_);
  Document(kFolderCloseLine);
}

void TreeWalk::Prefix(PrefixMode mode) {
  const auto refresh = [](std::string& given, std::string& shown, std::string now) {
    if (now == given) return;
    shown = platform::DisplayText(now);
    given = std::move(now);
  };
  refresh(given_.vertical, shown_.vertical, hooks_.options.VerticalGlyph());
  refresh(given_.space, shown_.space, hooks_.options.SpaceGlyph());
  if (mode == PrefixMode::Branch) {
    refresh(given_.branch, shown_.branch, hooks_.options.BranchGlyph());
    refresh(given_.horizontal, shown_.horizontal, hooks_.options.HorizontalGlyph());
  }
  if (shown_.vertical != drawn_.vertical || shown_.space != drawn_.space) RedrawColumns();
  const Frame& top = frames_.back();
  line_.assign(columns_, 0, top.columnsEnd);
  AppendPrefixEnd(line_, top.lastNameWidth, mode, shown_);
}

void TreeWalk::RedrawColumns() {
  drawn_ = shown_;
  columns_.clear();
  std::size_t start = 0;
  for (Frame& frame : frames_) {
    AppendColumns(columns_, std::string_view(path_).substr(start, frame.end - start), drawn_);
    frame.columnsEnd = columns_.size();
    start = frame.end;
  }
}

void TreeWalk::Document(std::string_view line) {
  if (hooks_.document) hooks_.document->Line(line);
}

}  // namespace lister
