#pragma once
// The depth-first walk of one run: text lines and document nodes for every folder and file,
// drawn from the folders the platform's walk hands over in its order.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lister/core/drawn_folder.h"
#include "lister/core/entry_order.h"
#include "lister/core/folder_sort.h"
#include "lister/core/line_sink.h"
#include "lister/core/listing_rules.h"
#include "lister/core/prefix.h"
#include "lister/core/run_options.h"
#include "lister/core/run_progress.h"
#include "lister/core/totals_pass.h"
#include "lister/core/tree_events.h"
#include "platform/walk.h"
#include "platform/walk_steps.h"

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
  /// One file system, .gitignore, following links (see platform::WalkRules::choices).
  platform::WalkChoices choices = {};
  /// Told each ignore file that exists but could not be read (WalkChoices::gitignore), on the
  /// walk's thread at the folder it belongs to; empty: nobody is told.
  std::function<void(const platform::SystemError& unread)> unreadIgnoreFile = nullptr;
  /// With `--du`: every folder's total by its ordinal in walk order (see WalkTotals), shown on
  /// its line, in its start tag and told to the events; null: no totals.
  const FoundTotals* totals = nullptr;
  /// `--sort`: each folder's entries in this order, sorted where it is read.
  EntryOrder order{};
  /// Tell the events each file's time of last change.
  bool readTimes = false;
};

/// Which entries of a folder the walk shows and enters: hidden and system folders are left
/// out, a link to a folder is shown as an empty folder and never entered, so no walk can loop.
platform::Visit VisitOf(const platform::Entry& entry);

/// VisitOf with `rules`, for an entry of a folder at `depth` (the root's entries are level
/// `depth` + 1 = 1): an excluded name is left out, a folder past the depth limit shown but not
/// entered.
platform::Visit VisitOf(const platform::Entry& entry, const ListingRules& rules, std::size_t depth);

/// The walk's rules for these listing rules (null: none) and order: which entries it shows and
/// enters, and each folder sorted on its reading thread. Both walks of `--du` use them, so
/// they meet the folders in the same order.
/// `totals` by identity: for the drawing walk's sort by size (see SortFolder).
platform::WalkRules ListingWalkRules(const ListingRules* rules, EntryOrder order,
                                     std::size_t readers, platform::WalkChoices choices = {},
                                     const TotalsById* totals = nullptr);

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
  using Steps = platform::WalkSteps<DrawnFolder>;
  using Step = Steps::Step;

  platform::WalkRules Rules();
  void Walk(Steps& steps);
  /// A folder entered: its opening node and its files' lines.
  void Begin(Steps& steps, Step& step);
  /// The folder's file lines and nodes: after its opening node, or at its end with
  /// `--dirs-first` (its lines drawn ahead are kept for them till then).
  void Files(Steps& steps, Step& step);
  /// A subfolder's line (a link's node with it).
  void Subfolder(Steps& steps, Step& step);
  /// A subfolder that could not be entered: skipped (its empty node) when the caller says so,
  /// else thrown.
  void NotEntered(const platform::WalkFolder& folder);
  void End();
  /// Draws `step`'s folder again, on this thread, when the options no longer give the lines
  /// drawn ahead: `whole` also its list of files (at its start), else only their looks.
  void Redraw(const Steps& steps, const Step& step, bool whole);
  /// The total of the folder of ordinal `ordinal`, when there are totals and it has one.
  std::optional<std::uint64_t> TotalOf(std::size_t ordinal) const;
  bool BySize() const { return setup_.order.key == SortKey::Size; }
  void FileEvent(std::string_view path, const platform::WalkFolder& folder, std::size_t i);
  /// Hands one line to the document sink; HeldNode the same for a line with its end that
  /// stays until the walk's folders are reused.
  void WriteNode(std::string_view line);
  void HeldNode(std::string_view lineAndEnd);
  bool Stopping() const { return setup_.stopRequested != 0; }

  WalkSetup setup_;
  // Every drawer of the run, the first the reading threads', each later one made when the
  // options changed; a folder's lines tell which drew them.
  std::vector<std::shared_ptr<const FolderDrawer>> drawers_;
  bool fixed_ = false;  // no option changes during the run: lines drawn ahead are used as they are
  std::string_view name_;    // of the subfolder whose line came last
  std::string node_;         // scratch for document lines
  std::string line_;         // scratch for a folder line with its total
  std::size_t ordinal_ = 0;  // of the next folder to begin (or not be entered), for `totals`
  std::optional<std::uint64_t> entering_;  // by size: the total of the folder to begin next
};

}  // namespace lister
