#pragma once
// The depth-first walk of one run: text lines and document nodes for every folder and file,
// drawn from the folders the platform's walk hands over in its order.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lister/core/drawn_folder.h"
#include "lister/core/line_sink.h"
#include "lister/core/listing_rules.h"
#include "lister/core/prefix.h"
#include "lister/core/run_options.h"
#include "lister/core/run_progress.h"
#include "lister/core/tree_events.h"
#include "platform/walk.h"

namespace lister {

/// What a walk talks to. `document` may be null (no document is kept). `yield` runs at the
/// points where pending user-interface events may run. The walk polls `stopRequested`.
struct WalkSetup {
  const RunOptions& options;
  LineSink& text;
  LineSink* document;
  std::function<void()> yield;
  const int& stopRequested;
  /// Threads that read the folders (platform::WalkRules::threads), and draw their lines ahead;
  /// 0 reads each folder, and draws each line, when the walk comes to it (a walk in step). The
  /// lines and nodes delivered are the same either way.
  std::size_t readers;
  /// Left-out names and the depth limit; null: none.
  const ListingRules* rules;
  /// Told the tree's shape; null: nobody listens.
  TreeEvents* events;
  /// Read every listed file's size for the events, shown or not.
  bool readSizes;
  /// Asked when a subfolder cannot be entered; empty: the walk throws.
  std::function<UnreadableFolder(const std::string& path, int error)> unreadable;
  /// Counts the lines drawn and names the folder being read, when given.
  RunProgress* progress = nullptr;
  /// Runs while the walk waits for a folder still being read (see RunSetup); empty: none.
  std::function<void()> whileWaiting = nullptr;
};

/// Which entries of a folder the walk shows and enters: hidden and system folders are left
/// out, a link to a folder is shown as an empty folder and never entered, so no walk can loop.
platform::Visit VisitOf(const platform::Entry& entry);

/// VisitOf with `rules`, for an entry of a folder at `depth` (the root's entries are level
/// `depth` + 1 = 1): an excluded name is left out, a folder past the depth limit shown but not
/// entered.
platform::Visit VisitOf(const platform::Entry& entry, const ListingRules& rules, std::size_t depth);

class TreeWalk {
 public:
  explicit TreeWalk(const WalkSetup& setup) : setup_(setup) {}

  /// Walks folder `path` and everything below it, depth first. Each folder is read once;
  /// its files (matching the mask, hidden ones too) come first, then each subfolder that is
  /// not hidden: its line, then its walk. A link to a folder gets a line and an empty node
  /// and is never entered. A folder that cannot be read yields nothing, silently. Every node
  /// opened is closed, also when stopped. Throws platform::SystemError when a folder cannot
  /// be entered; the lines already delivered stay delivered. The reading threads have ended
  /// when this returns or throws. The lines are drawn on the reading threads with the options
  /// as they are at the start; options that may change (the window's) are compared before each
  /// line, which is drawn here when one it depends on has changed: the same bytes either way.
  void WalkDir(const std::string& path);

 private:
  // One open folder. Its path, the columns of its prefix and the stem of its files' links are
  // the beginnings, up to these ends, of path_, columns_ and stem_, which hold the deepest
  // folder's: memory grows with the depth, not with its square. (Columns and stems are kept
  // only for lines drawn in order.) A deep folder's own path and its lines drawn ahead, once
  // written, are let go for the same reason.
  struct Frame {
    std::size_t end;
    std::size_t columnsEnd;
    std::size_t stemEnd;
    std::size_t lastNameWidth;
    std::unique_ptr<platform::WalkFolder> folder;
    std::vector<std::size_t> subfolders;  // the entries shown as folders
    std::size_t next = 0;
    LineCursor drawn;  // the lines drawn ahead
  };

  platform::WalkRules Rules();
  void Walk(platform::Walk& walk);
  void Enter(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder,
             std::string_view name);
  /// A subfolder that could not be entered: skipped (its empty node) when the caller says so,
  /// else thrown.
  void Skip(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder,
            std::string_view name);
  void Push(std::unique_ptr<platform::WalkFolder> folder);
  /// Extends path_ by `frame`'s folder, and its columns and stem, for lines drawn in order.
  void Extend(Frame& frame);
  /// Lets go of the lines drawn ahead for `frame`, all written, when they are large.
  void DropSpentLines(platform::Walk& walk, Frame& frame);
  static constexpr std::size_t kKeptBytes = 4096;
  /// A folder left: given back to the walk, or, when its lines drawn ahead were handed to the
  /// outputs to write from where they are (HeldLine), kept until the outputs have written them.
  void Spend(platform::Walk& walk, std::unique_ptr<platform::WalkFolder> folder);
  void ReleaseSpentWhenMany(platform::Walk& walk);
  /// Has the outputs write the held lines, then gives the folders kept for them back.
  void ReleaseSpent(platform::Walk& walk);
  static constexpr std::size_t kMostSpent = 256;
  static constexpr std::size_t kMostSpentBytes = 1 << 20;
  void RedrawColumns();
  void Leave(platform::Walk& walk);
  /// The folder's file lines: drawn ahead while the options are still those they were drawn
  /// with, else drawn here, line by line.
  void ListFiles(platform::Walk& walk, Frame& frame);
  void ListFilesInOrder(platform::Walk& walk, const Frame& frame);
  void FileLine(platform::Walk& walk, const platform::WalkFolder& folder, std::size_t i);
  /// Tells the events of file `i` of `folder`, listed.
  void FileEvent(const platform::WalkFolder& folder, std::size_t i);
  void WalkLink(Frame& frame, const platform::Entry& entry);
  /// Sets line_ to the prefix of the deepest folder, drawn with the glyphs in effect now.
  void StartLine(PrefixMode mode);
  /// Hands one line to the document sink.
  void WriteNode(std::string_view line);
  /// The same for a line with its end that stays until ReleaseSpent.
  void HeldNode(std::string_view lineAndEnd);
  bool Stopping() const { return setup_.stopRequested != 0; }

  WalkSetup setup_;
  std::shared_ptr<const FolderDrawer> drawer_;  // when the lines are drawn ahead
  bool fixed_ = false;  // no option changes during the run: lines drawn ahead are used as they are
  std::vector<Frame> frames_;
  std::string path_;
  std::string columns_;
  std::string stem_;     // FileUrlStem of the deepest folder, when a document is made
  Glyphs readGlyphs_;    // the glyphs as the options last gave them
  Glyphs shownGlyphs_;   // their display form, which the prefixes are drawn with
  Glyphs columnGlyphs_;  // the vertical and space glyphs columns_ is drawn with
  std::string line_;     // scratch for text lines
  std::string node_;     // scratch for document lines
  // Left folders and lines whose bytes the outputs may still hold (only when fixed_).
  std::vector<std::unique_ptr<platform::WalkFolder>> spent_;
  std::vector<std::shared_ptr<void>> spentLines_;
  std::size_t spentBytes_ = 0;
};

}  // namespace lister
