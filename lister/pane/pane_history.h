#pragma once
// Undo and redo of the user's edits in the text pane. A run only appends lines after the last
// one, which moves no earlier position, so the recorded edits stay valid while a run goes on;
// clearing the pane clears them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lister/pane/pane_lines.h"

class PaneHistory {
 public:
  using Position = PaneLines::Position;

  /// Replaces `from`..`to` of `lines` by `text` (as PaneLines::Replace does) and records the
  /// change, forgetting what was undone. Typing one character after another, with no line
  /// end, makes one change. Returns the position after the inserted text.
  Position Apply(PaneLines& lines, Position from, Position to, std::string_view text);
  /// Takes back the last change; returns where the caret goes, nothing when there is none.
  std::optional<Position> Undo(PaneLines& lines);
  /// Makes the last change taken back again; returns where the caret goes, or nothing.
  std::optional<Position> Redo(PaneLines& lines);
  bool CanUndo() const { return !done_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  /// Forgets every change.
  void Clear();

 private:
  struct Change {
    Position from;
    std::string removed;
    std::string inserted;
  };
  /// The position after `text` written from `from`.
  static Position EndOf(Position from, std::string_view text);
  bool Merges(Position from, Position to, std::string_view text) const;
  /// Moves the last change of `source` to `target`, putting its `wanted` text back in place of
  /// its `present` one.
  static std::optional<Position> Replay(PaneLines& lines, std::vector<Change>& source,
                                        std::vector<Change>& target, std::string Change::*present,
                                        std::string Change::*wanted);

  std::vector<Change> done_;
  std::vector<Change> undone_;
};
