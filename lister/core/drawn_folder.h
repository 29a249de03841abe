#pragma once
// The lines of one folder drawn ahead, on a reading thread of the walk, with the options as they
// were when the run began: the walk hands them on in its order while the options are still
// those, and draws a line itself once one it depends on has changed (only the window's can).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/line_sink.h"
#include "lister/core/prefix.h"
#include "lister/core/run_options.h"
#include "platform/walk.h"

namespace lister {

/// Lines back to back, each followed by its line end (so that a folder's lines in a row are one
/// block to write), each found by its end.
class DrawnLines {
 public:
  void Add(std::string_view line) {
    bytes_.append(line).append(kLineEnd);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }
  /// Line `i` without its line end.
  std::string_view operator[](std::size_t i) const {
    const std::string_view whole = WithEnd(i);
    return whole.substr(0, whole.size() - kLineEnd.size());
  }
  std::string_view WithEnd(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::size_t size() const { return ends_.size(); }
  /// The memory they hold.
  std::size_t Bytes() const { return bytes_.capacity() + ends_.capacity() * sizeof(std::uint32_t); }
  void Clear() {
    bytes_.clear();
    ends_.clear();
  }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

/// In the order the walk delivers them: the text line of each file shown, then of each
/// subfolder shown; the folder's opening node, the node of each file shown, then the opening
/// node of each link to a folder. With where the walk is in them.
struct DrawnFolder {
  DrawnLines text;
  DrawnLines document;
  std::vector<std::uint32_t> files;  // the entry of each file line (each has a node when there
                                     // is a document)
  std::size_t nextText = 0;
  std::size_t nextDocument = 0;
  const class FolderDrawer* by = nullptr;  // which drew them

  std::string_view NextText() { return text[nextText++]; }
  std::string_view NextDocument() { return document[nextDocument++]; }
  // The same with their line ends, for LineSink::HeldLine.
  std::string_view NextTextWithEnd() { return text.WithEnd(nextText++); }
  std::string_view NextDocumentWithEnd() { return document.WithEnd(nextDocument++); }
  bool FolderLinesLeft() const { return nextText < text.size(); }

  std::size_t Bytes() const { return text.Bytes() + document.Bytes(); }
  /// Empties it, its memory kept for the next folder.
  void Clear() {
    text.Clear();
    document.Clear();
    files.clear();
    nextText = nextDocument = 0;
  }
};

/// Draws folders with the options as they were when it was made.
class FolderDrawer {
 public:
  /// `filesFrom`, when given, lists the files that drawer listed (its mask and whether files
  /// are hidden), for a folder redrawn while its files are being written.
  FolderDrawer(const RunOptions& options, bool document, const FolderDrawer* filesFrom = nullptr);

  /// Draws `folder`, whose whole path is `path`, into `drawn` (emptied first; where the walk
  /// is in it stays). Every line of a run is drawn here, on a reading thread ahead of the walk
  /// or, once the options have changed, again in the walk's turn.
  void Draw(const platform::WalkFolder& folder, std::string_view path, DrawnFolder& drawn) const;

  /// Whether `options` now give the lines this drawer drew: which files a folder lists, its
  /// files' lines, and its subfolders' lines.
  bool SameFiles(const RunOptions& options) const;
  bool SameFilesAs(const FolderDrawer& other) const {
    return other.hideFiles_ == hideFiles_ && other.mask_ == mask_;
  }
  bool SameFileLines(const RunOptions& options) const;
  bool SameFolderLines(const RunOptions& options) const;

 private:
  Glyphs readGlyphs_;   // the glyphs as the options gave them
  Glyphs shownGlyphs_;  // their display form, which the lines are drawn with
  std::string mask_;
  bool hideFiles_;
  bool spacesForFolderLines_;
  bool showSize_;
  bool showTime_;
  bool document_;
  std::uint64_t id_;  // tells a reading thread's columns drawn by this drawer from another's
};

}  // namespace lister
