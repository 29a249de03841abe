/*
 * Records each edit of PaneLines as its start, the text removed and the text inserted, on done_.
 * Undo and Redo pop a change from one stack, put its other text back in place with Replace, and
 * push it on the other stack; a new edit empties undone_. A one-line insertion that starts where
 * the last one ended is added to that change.
 */
#include "lister/pane/pane_history.h"

#include <algorithm>

PaneHistory::Position PaneHistory::Apply(PaneLines& lines, Position from, Position to,
                                         std::string_view text) {
  from = lines.Clamp(from);
  to = lines.Clamp(to);
  if (to < from) std::swap(from, to);
  undone_.clear();
  if (Merges(from, to, text)) {
    done_.back().inserted.append(text);
    return lines.Replace(from, to, text);
  }
  // The removed text must be read before Replace overwrites it, or Undo would have nothing to
  // restore.
  std::string removed = lines.Text(from, to);
  const Position end = lines.Replace(from, to, text);
  done_.push_back({from, std::move(removed), std::string(text)});
  return end;
}

bool PaneHistory::Merges(Position from, Position to, std::string_view text) const {
  // Only two insertions without removal or line end merge: typing "a" at {2, 5} right after "bc"
  // was inserted at {2, 3}.
  if (done_.empty() || from != to || text.empty()) return false;
  const Change& last = done_.back();
  if (!last.removed.empty() || last.inserted.find('\n') != std::string::npos) return false;
  if (text.find('\n') != std::string_view::npos) return false;
  return EndOf(last.from, last.inserted) == from;
}

std::optional<PaneHistory::Position> PaneHistory::Undo(PaneLines& lines) {
  return Replay(lines, done_, undone_, &Change::inserted, &Change::removed);
}

std::optional<PaneHistory::Position> PaneHistory::Redo(PaneLines& lines) {
  return Replay(lines, undone_, done_, &Change::removed, &Change::inserted);
}

std::optional<PaneHistory::Position> PaneHistory::Replay(PaneLines& lines,
                                                         std::vector<Change>& source,
                                                         std::vector<Change>& target,
                                                         std::string Change::*present,
                                                         std::string Change::*wanted) {
  if (source.empty()) return std::nullopt;
  Change change = std::move(source.back());
  source.pop_back();
  // The present text spans from `from` to its end: undoing "ab\nc" inserted at {1, 4} replaces {1,
  // 4}..{2, 1} with the removed text.
  const Position end =
      lines.Replace(change.from, EndOf(change.from, change.*present), change.*wanted);
  target.push_back(std::move(change));
  return end;
}

void PaneHistory::Clear() {
  done_.clear();
  undone_.clear();
}

PaneHistory::Position PaneHistory::EndOf(Position from, std::string_view text) {
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (breaks == 0) return {from.line, from.byte + text.size()};
  // After a line end the byte is the length of what follows the last "\n": "ab\ncd" written from
  // {3, 7} ends at {4, 2}.
  return {from.line + breaks, text.size() - text.rfind('\n') - 1};
}
