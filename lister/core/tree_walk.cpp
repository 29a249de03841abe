#include "lister/core/tree_walk.h"

#include <memory>
#include <system_error>

#include "lister/core/direct_reader.h"
#include "lister/core/read_ahead_reader.h"
#include "lister/core/size_text.h"
#include "lister/core/tree_document.h"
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
  if (hooks_.readAhead) {
    try {
      reader = std::make_unique<ReadAheadReader>(
          path, hooks_.options.ShowSize() && !hooks_.options.HideFiles());
    } catch (const std::system_error&) {
      // No thread to be had: the folders are read in step, as they always may be.
    }
  }
  if (!reader) reader = std::make_unique<DirectReader>();
  // Leaving, also by an exception, stops a reading thread and waits for it.
  Walk(*reader, path);
}

void TreeWalk::Walk(FolderReader& reader, const std::string& path) {
  frames_.clear();
  reader.EnterRoot(path);
  Enter(reader, path);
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
    line_.assign(Prefix(PrefixMode::Bare));
    AppendDisplayName(line_, entry.name);
    hooks_.text.Line(line_);
    std::string childPath = platform::Join(path_, entry.name);
    if (!IsEntered(entry)) {
      WalkLink(childPath);
      if (!Stopping()) hooks_.yield();
      continue;
    }
    reader.EnterChild(entry.name, childPath);
    Enter(reader, std::move(childPath));
  }
}

void TreeWalk::Enter(FolderReader& reader, std::string path) {
  if (hooks_.document) {
    FolderOpenLine(node_, path);
    Document(node_);
  }
  FolderListing listing = reader.List();
  path_ = std::move(path);
  frames_.push_back({path_.size(), std::move(listing.subfolders), 0});
  bare_.valid = branch_.valid = false;
  if (hooks_.options.HideFiles()) {
    reader.WantSizes(false);
  } else {
    ListFiles(listing, reader);
  }
  reader.Return(std::move(listing.files));
}

void TreeWalk::Leave(FolderReader& reader) {
  Document(kFolderCloseLine);
  reader.Return(std::move(frames_.back().subfolders));
  frames_.pop_back();
  reader.Leave();
  if (!frames_.empty()) path_.resize(frames_.back().end);
  bare_.valid = branch_.valid = false;
}

void TreeWalk::ListFiles(const FolderListing& listing, FolderReader& reader) {
  const std::string mask = hooks_.options.FileMask();
  urlStem_.clear();
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const platform::Entry& file = listing.files[i];
    if (!platform::MatchesMask(mask, file.name)) continue;
    line_.assign(
        Prefix(hooks_.options.SpacesForFolderLines() ? PrefixMode::Bare : PrefixMode::Branch));
    std::string sizeText;
    const bool showSize = hooks_.options.ShowSize();
    reader.WantSizes(showSize);
    if (showSize) sizeText = "(" + FormatSize(FileSize(listing, i)) + ")";
    hooks_.yield();
    AppendDisplayName(line_, file.name);
    line_.append(sizeText);
    hooks_.text.Line(line_);
    if (hooks_.document) {
      if (urlStem_.empty()) urlStem_ = FileUrlStem(path_);
      FileNodeLineUnder(node_, urlStem_, file.name, sizeText);
      Document(node_);
    }
    if (Stopping()) break;
  }
}

void TreeWalk::WalkLink(const std::string& path) {
  if (!hooks_.document) return;
  FolderOpenLine(node_, path);
  Document(node_);
  Document(kFolderCloseLine);
}

const std::string& TreeWalk::Prefix(PrefixMode mode) {
  PrefixCache& cache = mode == PrefixMode::Bare ? bare_ : branch_;
  Glyphs glyphs;
  glyphs.vertical = hooks_.options.VerticalGlyph();
  glyphs.space = hooks_.options.SpaceGlyph();
  if (mode == PrefixMode::Branch) {
    glyphs.branch = hooks_.options.BranchGlyph();
    glyphs.horizontal = hooks_.options.HorizontalGlyph();
  }
  if (!cache.valid || !(cache.glyphs == glyphs)) {
    cache.text = MakePrefix(path_, mode, glyphs);
    cache.glyphs = std::move(glyphs);
    cache.valid = true;
  }
  return cache.text;
}

void TreeWalk::Document(std::string_view line) {
  if (hooks_.document) hooks_.document->Line(line);
}

}  // namespace lister
