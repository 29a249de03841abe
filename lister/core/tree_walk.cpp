#include "lister/core/tree_walk.h"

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
  Enter(platform::Folder::Open(path));
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (Stopping() || top.next == top.subfolders.size()) {
      Document(kFolderCloseLine);
      frames_.pop_back();
      // Back in the parent. The parent stayed open and children are opened relative to it, so
      // returning to it cannot fail and the process's current folder is never touched.
      if (!frames_.empty() && !Stopping()) hooks_.yield();
      continue;
    }
    const platform::Entry& entry = top.subfolders[top.next++];
    line_.assign(Prefix(top, PrefixMode::Bare));
    AppendDisplayName(line_, entry.name);
    hooks_.text.Line(line_);
    std::string childPath = platform::Join(top.folder.path(), entry.name);
    if (entry.kind == platform::EntryKind::FolderLink) {
      WalkLink(childPath);
      if (!Stopping()) hooks_.yield();
      continue;
    }
    Enter(top.folder.OpenChild(entry.name, std::move(childPath)));
  }
}

void TreeWalk::Enter(platform::Folder folder) {
  if (hooks_.document) {
    FolderOpenLine(node_, folder.path());
    Document(node_);
  }
  std::vector<platform::Entry> entries = folder.List();
  std::vector<platform::Entry> files;
  Frame frame{std::move(folder), {}, 0, {}, {}, {}};
  for (auto& e : entries) {
    if (!e.IsFolder()) {
      files.push_back(std::move(e));
    } else if (!e.hidden && !e.system) {
      frame.subfolders.push_back(std::move(e));
    }
  }
  entries = {};
  frames_.push_back(std::move(frame));
  if (!hooks_.options.HideFiles()) ListFiles(frames_.back(), files);
}

void TreeWalk::ListFiles(Frame& frame, const std::vector<platform::Entry>& files) {
  const std::string mask = hooks_.options.FileMask();
  for (const auto& file : files) {
    if (!platform::MatchesMask(mask, file.name)) continue;
    line_.assign(Prefix(
        frame, hooks_.options.SpacesForFolderLines() ? PrefixMode::Bare : PrefixMode::Branch));
    std::string sizeText;
    if (hooks_.options.ShowSize()) {
      sizeText = "(" + FormatSize(frame.folder.Info(file.name).size) + ")";
    }
    hooks_.yield();
    AppendDisplayName(line_, file.name);
    line_.append(sizeText);
    hooks_.text.Line(line_);
    if (hooks_.document) {
      if (frame.urlStem.empty()) frame.urlStem = FileUrlStem(frame.folder.path());
      FileNodeLineUnder(node_, frame.urlStem, file.name, sizeText);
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

const std::string& TreeWalk::Prefix(Frame& frame, PrefixMode mode) {
  PrefixCache& cache = mode == PrefixMode::Bare ? frame.bare : frame.branch;
  Glyphs glyphs;
  glyphs.vertical = hooks_.options.VerticalGlyph();
  glyphs.space = hooks_.options.SpaceGlyph();
  if (mode == PrefixMode::Branch) {
    glyphs.branch = hooks_.options.BranchGlyph();
    glyphs.horizontal = hooks_.options.HorizontalGlyph();
  }
  if (!cache.valid || !(cache.glyphs == glyphs)) {
    cache.text = MakePrefix(frame.folder.path(), mode, glyphs);
    cache.glyphs = std::move(glyphs);
    cache.valid = true;
  }
  return cache.text;
}

void TreeWalk::Document(std::string_view line) {
  if (hooks_.document) hooks_.document->Line(line);
}

}  // namespace lister
