#pragma once
// The directory walk both programs run: folders read on a pool of threads, many at once, and
// handed to one consumer in the walk's own order, depth first, each folder's entries in listing
// order. Which entries are entered, whether sizes are read and the limits are the caller's
// rules; the walk itself holds no program's behaviour.
//
// Order: the root first; then, for each entry of a folder that its rule entered, in listing
// order, that folder and everything below it, before the folder's later entries. Consumers meet
// it through WalkSteps (walk_steps.h), which hands the tree over as one sequence of steps.
//
// Bounds: at most `maxAhead` folders (or `maxAheadEntries` entries, one folder always) are read
// and not yet taken (beyond that only the few the consumer comes to next), and the walk holds
// at most `maxOpen` descriptors (handles on Windows) for folders still to be entered from, plus
// two for each reading thread's call under way, at any depth: beyond that, or when the system
// has none left, those are closed and opened again from their names, never from a path, so no
// depth of tree and no path length is too much. With WalkSizes::Hint, up to `maxOpen` / 2
// folders handed out keep theirs until the consumer drops them. Memory grows with the depth
// only by the names along the way.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/walk_choices.h"

namespace platform {

/// What the walk does with one entry of a folder it read.
enum class Visit : std::uint8_t {
  Skip,   // left out: no line, never entered (a hidden folder, an excluded name)
  Show,   // shown but not entered (a file, a link to a folder, a folder beyond a depth limit)
  Enter,  // a folder the walk goes into; only real folders (EntryKind::Folder) are entered,
          // and links to folders when the walk follows them
};

/// The folder whose entries a rule is asked about.
struct WalkPlace {
  std::string_view path;  // its full path
  std::size_t depth;      // 0 for the root of the walk, 1 for its subfolders, ...
};

/// A consumer's state for one folder, made on a reading thread (see WalkSteps).
struct WalkMade {
  virtual ~WalkMade() = default;
  /// Empties it for another folder, its memory kept.
  virtual void Clear() = 0;
};

/// One folder of the walk, as the consumer gets it.
struct WalkFolder {
  std::string path;  // its full path (Join of its parent's path and its name)
  std::size_t depth = 0;
  std::vector<Entry> entries;  // listing order; those read before a failure
  std::vector<Visit> visits;   // the rule's answer for each entry
  /// 0, or the error value: when `entered` is false the folder could not be entered (no
  /// entries); else it could not be read whole.
  int error = 0;
  bool entered = true;
  /// Sizes of the entries (0 for folders), when read with the listing.
  std::vector<std::uint64_t> sizes;
  /// Times of the entries' last change (seconds since 1970, UTC), read with the sizes.
  std::vector<std::int64_t> modified;
  bool sizesRead = false;
  /// Entries whose size and time could not be read with the listing (they read as 0), in
  /// listing order, each with its error.
  std::vector<std::pair<std::size_t, int>> unsized;
  /// The folder itself, kept while it has files whose sizes were not read with the listing.
  std::shared_ptr<const Folder> folder;
  /// What the rules' `prepare` made of this folder on the reading thread (WalkSteps makes it
  /// typed). A folder given back with Walk::Recycle may be read into again: its state comes
  /// back emptied by Clear() before anything else is read into it, so no folder ever carries
  /// what was made of another.
  std::unique_ptr<WalkMade> made;
  /// With WalkChoices::gitignore: the ignore files of this folder (of the root, also those
  /// above it in its repository) that exist but could not be read; their rules are left out.
  std::vector<SystemError> unreadIgnoreFiles;
  /// The walk's own: which of its threads made this folder's memory.
  std::size_t maker = 0;
  /// Set while `prepare` runs: true once the walk is being dropped, when nothing it makes is
  /// used any more. A long `prepare` (a folder of a million entries) asks now and then, so that
  /// dropping the walk (Stop in the window) does not wait for it.
  const std::atomic<bool>* dropped = nullptr;
  /// Set while `prepare` runs: the folder itself, for a consumer that asks it more about its
  /// entries there (Folder::Usage) without opening it again.
  const Folder* reading = nullptr;

  /// The size of entry `index`: the one read with the listing, else asked of the folder now.
  std::uint64_t Size(std::size_t index) const;
  bool Dropped() const { return dropped && dropped->load(std::memory_order_relaxed); }
};

/// Whether sizes are read with the listings.
enum class WalkSizes : std::uint8_t {
  Never,  // never asked for: no folder is kept for them
  Hint,   // read while Walk::WantSizes says so (it may change mid-run); else asked later
  Always,
};

struct WalkRules {
  /// Asked for every entry of every folder read, on the reading threads (so it must be safe
  /// to call from several at once). An empty rule enters every real folder and shows the rest.
  std::function<Visit(const Entry& entry, const WalkPlace& folder)> visit;
  WalkSizes sizes = WalkSizes::Never;
  /// One file system, git's ignore rules, following links: applied by the walk before `visit`
  /// is asked (an ignored entry is skipped; with `follow` a link to a folder is offered to it
  /// as a folder) and after (a folder to enter on another file system, or already on the way
  /// down, is shown instead).
  WalkChoices choices;
  bool sizesWanted = false;  // the first hint, for WalkSizes::Hint
  /// Runs on the reading thread once a folder is read (its visits and sizes filled in), to
  /// do work of the consumer's that needs nothing but the folder: it may set `made`. Never
  /// called for a folder that could not be entered.
  /// What it throws is thrown by Walk::Next in the folder's turn.
  std::function<void(WalkFolder& folder)> prepare;
  /// Called on the consumer's thread about every 20 ms while Next waits for the folder it
  /// needs, which the reading threads then always read (a folder of a million entries takes
  /// a second): false ends the wait, and Next returns null. For a consumer that must stay
  /// responsive, a window's.
  std::function<bool()> waiting;
  /// Reading threads; 0 reads every folder on the consumer's thread when Next asks for it (a
  /// walk in step: the same calls, one at a time, in walk order).
  std::size_t threads = DefaultWalkThreads();
  // Room for many small folders past a large one that is still being read, so that the other
  // readers go on meanwhile; the entries bound the memory.
  std::size_t maxAhead = 2048;
  std::size_t maxAheadEntries = 1u << 15;
  std::size_t maxOpen = 128;

  /// Threads sized to the processors this process may run on, one left to the consumer.
  static std::size_t DefaultWalkThreads();
  /// The most reading threads a walk by these rules runs at once: `threads`, and the ones that
  /// join them while reads wait for the disk.
  std::size_t MostReaders() const;
};

class Walk {
 public:
  /// Starts walking from `root`, already open (the caller decides how it is reached and what
  /// a failure to open it means).
  Walk(Folder root, WalkRules rules);
  /// Stops the reading threads and waits for them; folders not taken are dropped. A thread
  /// busy in one system call finishes that call first.
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  /// The next folder in walk order, waiting while it is read; null when the walk is over, or
  /// when the rules' `waiting` said to stop waiting.
  /// A folder that could not be entered comes in its turn with `entered` false: the consumer
  /// goes on past it or ends the walk (by destroying it).
  std::unique_ptr<WalkFolder> Next();

  /// Gives back a folder the consumer is done with, so that the thread that made its memory
  /// frees it (optional: a dropped folder frees its memory where it is dropped).
  void Recycle(std::unique_ptr<WalkFolder> folder);

  /// For WalkSizes::Hint: whether sizes are wanted now, for the folders still to be read.
  void WantSizes(bool wanted);

  /// The most descriptors the walk has held at once (for tests of its bound).
  std::size_t MostOpen() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
