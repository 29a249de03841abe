/*
 * Keeps an undo stack and a redo stack of edits to a PaneLines. Apply records each edit as its
 * start, the text it removed and the text it inserted, and Undo and Redo replay a change backward
 * or forward and move it to the other stack. Undo and Redo assume the lines hold exactly what the
 * last recorded change left, so every edit has to go through Apply.
 */
#include "lister/app/pane_history.h"

#include <algorithm>

PaneHistory::Position PaneHistory::Apply(PaneLines& lines, Position from, Position to,
                                         std::string_view text) {
  // Clamped and ordered as Replace will do it, so the recorded start and removed text match what
  // is actually replaced.
  from = lines.Clamp(from);
  to = lines.Clamp(to);
  if (to < from) std::swap(from, to);
  // Any new edit drops every redoable change, since those were recorded against text that is now
  // gone.
  undone_.clear();
  // Typing "a" then "b" at the end of the last insertion grows that change to "ab", so one Undo
  // removes both.
  if (Merges(from, to, text)) {
    done_.back().inserted.append(text);
    return lines.Replace(from, to, text);
  }
  // Read before Replace overwrites it.
  std::string removed = lines.Text(from, to);
  const Position end = lines.Replace(from, to, text);
  done_.push_back({from, std::move(removed), std::string(text)});
  return end;
}

bool PaneHistory::Merges(Position from, Position to, std::string_view text) const {
  if (done_.empty() || from != to || text.empty()) return false;
  const Change& last = done_.back();
  // Merging happens only onto a pure insertion within one line, and only for a pure insertion with
  // no line break.
  if (!last.removed.empty() || last.inserted.find('\n') != std::string::npos) return false;
  if (text.find('\n') != std::string_view::npos) return false;
  return EndOf(last.from, last.inserted) == from;
}

std::optional<PaneHistory::Position> PaneHistory::Undo(PaneLines& lines) {
  if (done_.empty()) return std::nullopt;
  Change change = std::move(done_.back());
  done_.pop_back();
  // Removes the span the insertion occupies and puts the removed text back.
  const Position end =
      lines.Replace(change.from, EndOf(change.from, change.inserted), change.removed);
  undone_.push_back(std::move(change));
  return end;
}

std::optional<PaneHistory::Position> PaneHistory::Redo(PaneLines& lines) {
  if (undone_.empty()) return std::nullopt;
  Change change = std::move(undone_.back());
  undone_.pop_back();
  const Position end =
      lines.Replace(change.from, EndOf(change.from, change.removed), change.inserted);
  done_.push_back(std::move(change));
  return end;
}

void PaneHistory::Clear() {
  done_.clear();
  undone_.clear();
}

// For example, from {3, 4} with "ab\ncde": one break, so the end is {4, 6 - 2 - 1} = {4, 3}.
PaneHistory::Position PaneHistory::EndOf(Position from, std::string_view text) {
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (breaks == 0) return {from.line, from.byte + text.size()};
  return {from.line + breaks, text.size() - text.rfind('\n') - 1};
}
