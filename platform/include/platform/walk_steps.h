#pragma once
// The walk as its consumer meets it: the tree as one ordered sequence of steps. A folder
// begins; each of its entries comes in listing order (a skipped one too, marked so, for a
// consumer that tells every entry it meets), and an entry that is
// entered is followed at once by that folder's own steps (or by NotEntered); the folder ends.
// Errors come in their place as values: a folder not entered (NotEntered), a folder read in part
// (its `error` at Begin), a size that could not be read (Entry::size's error).
//
// The walk keeps the way down: the open folders, the whole path of the deepest (a folder's own
// copy of a long path is let go, so memory grows with the depth only by the names), the
// descriptors kept for sizes (given back when the folder ends), and
// the folders whose bytes the consumer's outputs still hold.
//
// `Made` is the consumer's state for one folder, made on the reading threads by `make`: a
// default-constructible type with Clear() (emptied for another folder, its memory kept) and
// Bytes() (the memory it holds).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/walk.h"

namespace platform {

enum class WalkStep : std::uint8_t {
  Begin,       // a folder entered: `folder` and `made`
  Entry,       // entry `index` of `folder`, with the rule's answer for it
  NotEntered,  // the folder of the entry just before could not be entered: `folder` holds its
               // path and error, and no entries
  End,         // the folder of the last Begin not yet ended: where its totals are known
};

/// Runs `each(index)` for each entry of `folder` that is not skipped, in listing order; false
/// when the walk is being dropped (looked at every 4,096 entries), when nothing made is used.
template <class Each>
bool EachShownEntry(const WalkFolder& folder, Each&& each) {
  constexpr std::size_t kEntriesBetweenLooks = 4096;
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    if (i % kEntriesBetweenLooks == kEntriesBetweenLooks - 1 && folder.Dropped()) return false;
    if (folder.visits[i] != Visit::Skip) each(i);
  }
  return true;
}

template <class Made>
class WalkSteps {
 public:
  /// Makes a folder's state on the reading thread (see WalkRules::prepare); `made` is empty.
  using Make = std::function<void(const WalkFolder& folder, Made& made)>;

  struct Step {
    WalkStep kind = WalkStep::End;
    WalkFolder* folder = nullptr;
    Made* made = nullptr;  // null at NotEntered, and once let go (LetGo)
    std::size_t index = 0;
    /// The folder's depth (0 for the root).
    std::size_t Depth() const { return folder->depth; }
    const Entry& entry() const { return folder->entries[index]; }
    Visit visit() const { return folder->visits[index]; }
  };

  /// `beforeReuse`, when given, keeps every ended folder (and what LetGo let go) until it has
  /// run, in batches: for outputs that write from the made bytes where they are.
  WalkSteps(Folder root, WalkRules rules, Make make, std::function<void()> beforeReuse = {})
      : walk_(std::move(root), WithMake(std::move(rules), std::move(make))),
        beforeReuse_(std::move(beforeReuse)) {}
  ~WalkSteps() {
    if (!held_.empty() || !heldMade_.empty()) ReleaseHeld();
  }
  WalkSteps(const WalkSteps&) = delete;
  WalkSteps& operator=(const WalkSteps&) = delete;

  /// The next step; false once the walk is over. After End() only the End steps of the
  /// folders still open come.
  bool Next(Step& step) {
    Settle();
    if (!started_) {
      started_ = true;
      auto root = walk_.Next();
      if (!root) return false;  // ended while it was read
      return Begin(step, std::move(root));
    }
    if (enterNext_) {
      enterNext_ = false;
      if (!ended_) {
        if (auto child = walk_.Next()) {
          if (child->entered) return Begin(step, std::move(child));
          notEntered_ = std::move(child);
          step = Step{WalkStep::NotEntered, notEntered_.get(), nullptr, 0};
          return true;
        }
        ended_ = true;  // the rules' `waiting` said to stop
      }
    }
    if (open_.empty()) return false;
    Open& top = open_.back();
    WalkFolder& folder = *top.folder;
    if (ended_ || top.next == folder.entries.size()) {
      folder.folder.reset();  // its sizes are all asked for
      step = Step{WalkStep::End, &folder, MadeOf(folder), 0};
      leave_ = true;
      return true;
    }
    const std::size_t i = top.next++;
    step = Step{WalkStep::Entry, &folder, MadeOf(folder), i};
    enterNext_ = folder.visits[i] == Visit::Enter;
    return true;
  }

  /// Ends the walk: no folder more is taken, and the folders still open end.
  void End() { ended_ = true; }
  bool Ended() const { return ended_; }

  /// The whole path of the folder of the last step (at NotEntered, of the folder above).
  const std::string& Path() const { return path_; }

  /// The current folder's made state is no longer needed: let go of it when it is large (a
  /// long listing deep down is not kept while the walk goes below it).
  void LetGo() {
    if (open_.empty()) return;
    WalkFolder& folder = *open_.back().folder;
    Made* made = MadeOf(folder);
    if (!made || made->Bytes() <= kKeptBytes) return;
    if (!beforeReuse_) {
      folder.made.reset();
      return;
    }
    heldBytes_ += made->Bytes();
    heldMade_.push_back(std::move(folder.made));
    ReleaseWhenMany();
  }

  /// For WalkSizes::Hint: whether sizes are wanted now, for the folders still to be read.
  void WantSizes(bool wanted) { walk_.WantSizes(wanted); }
  std::size_t MostOpen() const { return walk_.MostOpen(); }

 private:
  struct Held : WalkMade {
    Made made;
    void Clear() override { made.Clear(); }
  };
  struct Open {
    std::unique_ptr<WalkFolder> folder;
    std::size_t next = 0;     // the entry to step to next
    std::size_t pathEnd = 0;  // its path is path_ up to here
  };
  // A path or a made state longer than this is not kept while the walk is below its folder.
  static constexpr std::size_t kKeptBytes = 4096;
  // Ended folders held for the outputs before they are reused.
  static constexpr std::size_t kMostHeld = 256;
  static constexpr std::size_t kMostHeldBytes = 1 << 20;

  static WalkRules WithMake(WalkRules rules, Make make) {
    // A `prepare` of the rules' own runs first: it may reorder the folder's entries, which the
    // walk's order and `make` then follow.
    rules.prepare = [before = std::move(rules.prepare),
                     make = std::move(make)](WalkFolder& folder) {
      if (before) before(folder);
      if (!folder.made) folder.made = std::make_unique<Held>();
      make(folder, static_cast<Held&>(*folder.made).made);
    };
    return rules;
  }

  // Only this class makes a folder's state, always a Held.
  static Made* MadeOf(WalkFolder& folder) {
    return folder.made ? &static_cast<Held&>(*folder.made).made : nullptr;
  }

  bool Begin(Step& step, std::unique_ptr<WalkFolder> folder) {
    if (open_.empty()) {
      path_ = folder->path;
    } else {
      path_.append(std::string_view(folder->path).substr(open_.back().pathEnd));
    }
    if (folder->path.capacity() > kKeptBytes) std::string().swap(folder->path);
    open_.push_back({std::move(folder), 0, path_.size()});
    WalkFolder& f = *open_.back().folder;
    step = Step{WalkStep::Begin, &f, MadeOf(f), 0};
    return true;
  }

  // What the last step left to do: the folder that ended is left, a folder not entered goes.
  void Settle() {
    if (notEntered_) walk_.Recycle(std::move(notEntered_));
    if (!leave_) return;
    leave_ = false;
    std::unique_ptr<WalkFolder> folder = std::move(open_.back().folder);
    open_.pop_back();
    if (!open_.empty()) path_.resize(open_.back().pathEnd);
    if (!beforeReuse_) {
      walk_.Recycle(std::move(folder));
      return;
    }
    if (const Made* made = MadeOf(*folder)) heldBytes_ += made->Bytes();
    held_.push_back(std::move(folder));
    ReleaseWhenMany();
  }

  void ReleaseWhenMany() {
    if (held_.size() >= kMostHeld || heldBytes_ >= kMostHeldBytes) ReleaseHeld();
  }

  void ReleaseHeld() {
    beforeReuse_();
    for (auto& folder : held_) walk_.Recycle(std::move(folder));
    held_.clear();
    heldMade_.clear();
    heldBytes_ = 0;
  }

  Walk walk_;
  std::function<void()> beforeReuse_;
  std::vector<Open> open_;
  std::string path_;
  std::unique_ptr<WalkFolder> notEntered_;
  std::vector<std::unique_ptr<WalkFolder>> held_;
  std::vector<std::unique_ptr<WalkMade>> heldMade_;
  std::size_t heldBytes_ = 0;
  bool started_ = false;
  bool enterNext_ = false;
  bool leave_ = false;
  bool ended_ = false;
};

}  // namespace platform
