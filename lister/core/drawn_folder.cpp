#include "lister/core/drawn_folder.h"

#include <atomic>
#include <memory>

#include "lister/core/entry_time.h"
#include "lister/core/iso_time.h"
#include "lister/core/size_text.h"
#include "lister/core/tree_document.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/walk_steps.h"

namespace lister {

namespace {

std::uint64_t NextDrawerId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Each reading thread's own, so that drawing a folder allocates nothing once they have grown.
struct Scratch {
  std::string columns, line, node, stem, sizeText;
  // `columns` are those of `columnsPath`, drawn by drawer `columnsBy`; the part of them for its
  // parent ends at `parentColumnsEnd` (npos: a path without a separator).
  std::string columnsPath;
  std::uint64_t columnsBy = 0;
  std::size_t parentColumnsEnd = std::string::npos;
};

// Sets `s.columns` to the columns of `path` and returns the width of its last name. A reader
// mostly reads the subfolders of one folder one after another, so the columns of the folder it
// drew before give the parent's part (of that folder itself, or of its parent): only the last
// name is measured again.
std::size_t DrawColumns(Scratch& s, std::string_view path, const Glyphs& glyphs,
                        std::uint64_t drawer) {
  const std::size_t cut = platform::FindLastChar(path, platform::kSeparator);
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const std::size_t width = platform::DisplayWidth(last);
  const std::string_view parent = path.substr(0, cut == std::string_view::npos ? 0 : cut);
  const std::string_view before = s.columnsPath;
  const bool same = s.columnsBy == drawer && cut != std::string_view::npos;
  if (same && before == parent) {
    s.parentColumnsEnd = s.columns.size();
  } else if (same && s.parentColumnsEnd != std::string::npos &&
             before.substr(0, platform::FindLastChar(before, platform::kSeparator)) == parent) {
    s.columns.resize(s.parentColumnsEnd);
  } else {
    s.columns.clear();
    AppendColumns(s.columns, path, glyphs);
    s.columnsPath.assign(path);
    s.columnsBy = drawer;
    s.parentColumnsEnd = cut == std::string_view::npos ? std::string::npos
                                                       : s.columns.size() - glyphs.vertical.size() -
                                                             glyphs.space.size() * width;
    return width;
  }
  AppendColumns(s.columns, path.substr(cut), glyphs);  // the separator and the last name
  s.columnsPath.assign(path);
  return width;
}

// " [2026-12-17 12:32]" when the time was read with the listing.
void AppendTime(std::string& line, const platform::WalkFolder& folder, std::size_t i) {
  if (!folder.sizesRead || folder.modified[i] == platform::kUnknownTime) return;
  line += ' ';
  AppendEntryTime(line, folder.modified[i]);
}

// Modified="2026-12-17T12:32:25Z" as the file node's last attribute (the node ends in "/> "); the
// stylesheet reads only the attributes it knows, so the page stays as it was.
void InsertModified(std::string& node, const platform::WalkFolder& folder, std::size_t i) {
  if (!folder.sizesRead || folder.modified[i] == platform::kUnknownTime) return;
  constexpr std::string_view kEnd = "/> ";
  if (!node.ends_with(kEnd)) return;
  std::string attribute = " Modified=\"";
  AppendListingTime(attribute, folder.modified[i]);
  attribute += '"';
  node.insert(node.size() - kEnd.size(), attribute);
}

}  // namespace

FolderDrawer::FolderDrawer(const RunOptions& options, bool document, const FolderDrawer* filesFrom)
    : readGlyphs_({options.VerticalGlyph(), options.SpaceGlyph(), options.BranchGlyph(),
                   options.HorizontalGlyph()}),
      shownGlyphs_(ShownGlyphs(readGlyphs_)),
      mask_(filesFrom ? filesFrom->mask_ : options.FileMask()),
      hideFiles_(filesFrom ? filesFrom->hideFiles_ : options.HideFiles()),
      spacesForFolderLines_(options.SpacesForFolderLines()),
      showSize_(options.ShowSize()),
      showTime_(options.ShowTime()),
      document_(document),
      id_(NextDrawerId()) {}

void FolderDrawer::Draw(const platform::WalkFolder& folder, std::string_view path,
                        DrawnFolder& drawn) const {
  const std::size_t nextText = drawn.nextText, nextDocument = drawn.nextDocument;
  drawn.Clear();
  drawn.nextText = nextText;
  drawn.nextDocument = nextDocument;
  drawn.by = this;
  thread_local Scratch scratch;
  const std::string& columns = scratch.columns;
  std::string& line = scratch.line;
  std::string& node = scratch.node;
  const std::size_t lastNameWidth = DrawColumns(scratch, path, shownGlyphs_, id_);
  const auto prefix = [&](PrefixMode mode) {
    line.assign(columns);
    AppendPrefixEnd(line, lastNameWidth, mode, shownGlyphs_);
  };
  const auto name = [&](std::string_view n) {
    if (platform::IsDisplayable(n)) {
      line.append(n);
    } else {
      line.append(platform::DisplayText(n));
    }
  };
  if (document_) {
    FolderOpenLine(node, path);
    drawn.document.Add(node);
  }
  std::string& stem = scratch.stem;
  if (document_) AssignFileUrlStem(stem, path);
  std::string& sizeText = scratch.sizeText;
  const bool whole = hideFiles_ || platform::EachShownEntry(folder, [&](std::size_t i) {
                       const platform::Entry& file = folder.entries[i];
                       if (file.IsFolder() || !platform::MatchesMask(mask_, file.name)) return;
                       prefix(spacesForFolderLines_ ? PrefixMode::Bare : PrefixMode::Branch);
                       sizeText.clear();
                       if (showSize_)
                         sizeText.append("(").append(FormatSize(folder.Size(i))).append(")");
                       name(file.name);
                       line.append(sizeText);
                       if (showTime_) AppendTime(line, folder, i);
                       drawn.text.Add(line);
                       if (document_) {
                         FileNodeLineUnder(node, stem, file.name, sizeText, file.type);
                         if (showTime_) InsertModified(node, folder, i);
                         drawn.document.Add(node);
                       }
                       drawn.files.push_back(static_cast<std::uint32_t>(i));
                     });
  if (!whole) return;  // the walk is being dropped
  platform::EachShownEntry(folder, [&](std::size_t i) {
    const platform::Entry& sub = folder.entries[i];
    if (!sub.IsFolder()) return;
    prefix(PrefixMode::Bare);
    name(sub.name);
    drawn.text.Add(line);
    if (document_ && folder.visits[i] == platform::Visit::Show) {
      FolderOpenLine(node, platform::Join(path, sub.name), sub.type);
      drawn.document.Add(node);
    }
  });
}

bool FolderDrawer::SameFiles(const RunOptions& options) const {
  return options.HideFiles() == hideFiles_ && options.FileMask() == mask_;
}

bool FolderDrawer::SameFileLines(const RunOptions& options) const {
  const bool spaces = options.SpacesForFolderLines();
  return spaces == spacesForFolderLines_ && options.ShowSize() == showSize_ &&
         options.ShowTime() == showTime_ && SameFolderLines(options) &&
         (spaces || (options.BranchGlyph() == readGlyphs_.branch &&
                     options.HorizontalGlyph() == readGlyphs_.horizontal));
}

bool FolderDrawer::SameFolderLines(const RunOptions& options) const {
  return options.VerticalGlyph() == readGlyphs_.vertical &&
         options.SpaceGlyph() == readGlyphs_.space;
}

}  // namespace lister
