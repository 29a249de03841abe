#pragma once
// One run of the tree lister, without the window's own steps (clearing its pane, refreshing
// VertLine, disabling Start): the stop flag, the document head, the root line, the walk, the
// document's end and its file.
#include <functional>
#include <optional>
#include <string>

#include "lister/core/entry_order.h"
#include "lister/core/folder_totals.h"
#include "lister/core/line_sink.h"
#include "lister/core/listing_rules.h"
#include "lister/core/run_options.h"
#include "lister/core/run_progress.h"
#include "lister/core/tree_events.h"

namespace platform {
class PinnedFolder;
}

namespace lister {

struct RunSetup {
  const RunOptions& options;
  LineSink& text;
  std::function<void()> yield;
  int& stopRequested;
  /// Where the tree document goes; none: no document is made.
  std::optional<std::string> documentPath;
  /// Counts what the run draws, when given (the window's status line).
  RunProgress* progress = nullptr;
  /// Takes the tree document's lines too, when given, as they are written (the command line's
  /// page); a document is made then even without a path.
  LineSink* documentSink = nullptr;
  /// Runs about every 20 ms while the walk waits for a folder still being read (a folder of a
  /// million entries takes a second), so that pending user-interface events run and a stop is
  /// heard then too; empty: the walk just waits.
  std::function<void()> whileWaiting = nullptr;
  /// When given, the tree document goes to tree.xml in this held folder, not to documentPath.
  const platform::PinnedFolder* documentFolder = nullptr;
  /// With documentFolder: the document is also kept under this name there, this run's own
  /// copy, which another process's run to the same tree.xml does not replace.
  std::string documentKeptAs = {};
};

/// What a run may do beyond the window's defaults.
struct RunListing {
  /// Left-out names and the depth limit; null: none.
  const ListingRules* rules = nullptr;
  /// Told the tree's shape; null: nobody listens.
  TreeEvents* events = nullptr;
  /// Read every listed file's size, shown or not (for the events' counts).
  bool readSizes = false;
  /// Tell the events each file's time of last change (read with the sizes).
  bool readTimes = false;
  /// Asked, with the folder's path and the errno, when a folder cannot be entered; empty: stop.
  std::function<UnreadableFolder(const std::string& path, int error)> unreadable;
  /// One file system, .gitignore, following links; and who is told of an ignore file that
  /// cannot be read (see WalkSetup).
  platform::WalkChoices choices = {};
  std::function<void(const platform::SystemError& unread)> unreadIgnoreFile = nullptr;
  /// `--du`: every folder's total, by a walk of its own before the one that draws.
  std::optional<TotalKind> totals;
  /// `--sort`, `--dirs-first`: each folder's entries in this order.
  EntryOrder order{};
};

struct RunOutcome {
  enum class Status {
    Done,            // walked (to the end or until stopped) and the document, if any, written
    Abandoned,       // a folder could not be entered: the document was not written
    DocumentFailed,  // walked, but the document could not be written
  };
  Status status = Status::Done;
  std::string message;  // the message-box text, for the failures
  std::string path;     // Abandoned: the folder that could not be entered
};

/// Whether a run reads its folders ahead on a pool of threads (the lines, the document and the
/// failures are the same either way; only the moments and threads of the system calls differ,
/// so a fault hook must guard its own state).
enum class ReadAhead {
  On,   // threads sized to the processors the process may use
  Off,  // each folder read, and each line drawn, on the run's thread when the walk comes to it
};

/// Asks a running walk to end: sets the flag to -1. Harmless when no run is active; the flag
/// stays set until the next run clears it.
void Stop(int& stopRequested);

/// Clears the stop flag, starts the document (head lines), delivers `root` as the first text
/// line, walks it, closes the document and puts it in place. A stopped run still closes every
/// node and is written. When a folder cannot be entered the run is abandoned at once: no
/// further line, no document (an earlier file stays as it was), and the message is the run
/// error text of the failure ("File access denied", ...).
/// `readAhead` chooses where the folders are read.
RunOutcome RunTree(const std::string& root, const RunSetup& setup,
                   ReadAhead readAhead = ReadAhead::On);
/// The same with `listing`'s rules, listeners and answer to a folder that cannot be entered:
/// a skipped folder keeps its line and gets an empty node, and the run goes on.
RunOutcome RunTree(const std::string& root, const RunSetup& setup, const RunListing& listing,
                   ReadAhead readAhead = ReadAhead::On);

}  // namespace lister
