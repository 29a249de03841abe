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
/// node of each link to a folder.
struct DrawnFolder {
  DrawnLines text;
  DrawnLines document;
  std::vector<std::uint32_t> files;  // the entry of each file line (each has a node when there
                                     // is a document)
  std::size_t Bytes() const { return text.Bytes() + document.Bytes(); }
  /// Empties it, its memory kept for the next folder.
  void Clear() {
    text.Clear();
    document.Clear();
    files.clear();
  }
};

/// Where a walk is in a folder's drawn lines.
struct LineCursor {
  const DrawnFolder* drawn = nullptr;
  std::size_t text = 0;
  std::size_t document = 0;
  std::string_view NextText() { return drawn->text[text++]; }
  std::string_view NextDocument() { return drawn->document[document++]; }
  // The same with their line ends, for LineSink::HeldLine.
  std::string_view NextTextWithEnd() { return drawn->text.WithEnd(text++); }
  std::string_view NextDocumentWithEnd() { return drawn->document.WithEnd(document++); }
  /// Past the file lines: at the first subfolder's text line and the first link's node.
  void SkipFiles(bool withDocument) {
    text = drawn->files.size();
    document = withDocument ? 1 + drawn->files.size() : 0;
  }
};

/// Draws folders with the options as they were when it was made.
class FolderDrawer {
 public:
  FolderDrawer(const RunOptions& options, bool document);

  /// Sets `folder.prepared` to its DrawnFolder: the bytes the walk draws in order while the
  /// options are those this drawer was made with.
  void Draw(platform::WalkFolder& folder) const;

  /// Whether `options` now give the lines this drawer drew: which files a folder lists, its
  /// files' lines, and its subfolders' lines.
  bool SameFiles(const RunOptions& options) const;
  bool SameFileLines(const RunOptions& options) const;
  bool SameFolderLines(const RunOptions& options) const;

 private:
  Glyphs readGlyphs_;   // the glyphs as the options gave them
  Glyphs shownGlyphs_;  // their display form, which the lines are drawn with
  std::string mask_;
  bool hideFiles_;
  bool spacesForFolderLines_;
  bool showSize_;
  bool document_;
  std::uint64_t id_;  // tells a reading thread's columns drawn by this drawer from another's
};

}  // namespace lister
