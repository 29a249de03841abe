/*
 * Stores the pane's lines as one byte buffer plus the start offset of each line. Replace edits
 * them by clamping both positions, splicing the bytes and then rewriting the starts of the lines
 * it touched. Every method that takes positions clamps them first, so positions outside the text
 * are pulled into it rather than rejected. Text joins lines with "\n", and Bytes puts CR LF after
 * each line.
 */
#include "lister/app/pane_lines.h"

#include <algorithm>
#include <utility>

std::string_view PaneLines::Line(std::size_t i) const {
  return std::string_view(bytes_).substr(Start(i), Finish(i) - Start(i));
}

// The last line has no following start and ends at the buffer's end.
std::size_t PaneLines::Finish(std::size_t line) const {
  return line + 1 < starts_.size() ? starts_[line + 1] : bytes_.size();
}

void PaneLines::Append(std::string_view line) {
  starts_.push_back(bytes_.size());
  bytes_.append(line);
}

void PaneLines::Append(const PaneLines& other) {
  // The other store's starts are shifted by the current length: with 10 bytes stored, a line
  // starting at 3 there starts at 13 here.
  const std::size_t base = bytes_.size();
  bytes_.append(other.bytes_);
  starts_.reserve(starts_.size() + other.starts_.size());
  for (const std::size_t start : other.starts_) starts_.push_back(base + start);
}

void PaneLines::Clear() {
  bytes_.clear();
  starts_.clear();
}

PaneLines::Position PaneLines::Clamp(Position p) const {
  // An empty store has no line to clamp into.
  if (starts_.empty()) return {};
  p.line = std::min(p.line, Count() - 1);
  p.byte = std::min(p.byte, Finish(p.line) - Start(p.line));
  return p;
}

PaneLines::Position PaneLines::End() const {
  if (starts_.empty()) return {};
  return {Count() - 1, Finish(Count() - 1) - Start(Count() - 1)};
}

PaneLines::Position PaneLines::Replace(Position from, Position to, std::string_view text) {
  if (starts_.empty()) starts_.push_back(0);  // the first edit of an empty pane makes its line
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  const std::size_t begin = Offset(from);
  const std::size_t removed = Offset(to) - begin;

  // Starts of the lines the inserted text opens, relative to `begin`.
  std::vector<std::size_t> opened;
  std::string joined;
  joined.reserve(text.size());
  // Strips each "\n" out of the text and records where the line it opens begins in the stripped
  // bytes.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      opened.push_back(joined.size());
      continue;
    }
    joined += text[i];
  }
  bytes_.replace(begin, removed, joined);

  // Lines from.line + 1 through to.line were joined into from.line by the splice, so their starts
  // go.
  const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(from.line + 1);
  const auto last = starts_.begin() + static_cast<std::ptrdiff_t>(to.line + 1);
  const auto rest = starts_.erase(first, last);
  const std::ptrdiff_t shift =
      static_cast<std::ptrdiff_t>(joined.size()) - static_cast<std::ptrdiff_t>(removed);
  // A negative shift converted to size_t wraps, and adding it subtracts.
  for (auto it = rest; it != starts_.end(); ++it) *it += static_cast<std::size_t>(shift);
  for (std::size_t& start : opened) start += begin;
  starts_.insert(rest, opened.begin(), opened.end());

  if (opened.empty()) return {from.line, from.byte + joined.size()};
  // For example, "abcd" with "x\nyz" at {0, 2}: the bytes become "abxyzcd", the starts become [0,
  // 3], and the result is {1, 2 + 3 - 3} = {1, 2}, just after "yz".
  return {from.line + opened.size(), begin + joined.size() - opened.back()};
}

std::string PaneLines::Text(Position from, Position to) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (starts_.empty()) return {};
  std::string out;
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const std::string_view text = Line(line);
    const std::size_t begin = line == from.line ? from.byte : 0;
    const std::size_t end = line == to.line ? to.byte : text.size();
    out.append(text.substr(begin, end - begin));
    if (line != to.line) out += '\n';
  }
  return out;
}

std::string PaneLines::Bytes() const {
  std::string out;
  if (Empty()) return out;
  // Reserves two more bytes per line for the CR LF.
  out.reserve(bytes_.size() + 2 * Count());
  for (std::size_t line = 0; line < Count(); ++line) {
    out.append(Line(line));
    out += "\r\n";
  }
  return out;
}
