#include "lister/pane/pane_lines.h"

#include <algorithm>
#include <utility>

#include "lister/pane/pane_common_start.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
// Shorter common starts are stored again: a shared head costs its index entry all the same.
constexpr std::size_t kMinShared = 16;

}  // namespace

std::string_view PaneLines::View(Span span) const {
  if (span.length == 0) return {};
  return std::string_view(blocks_[span.block].data.get() + span.offset, span.length);
}

std::array<std::string_view, 2> PaneLines::Pieces(std::size_t i) const {
  return {View(lines_[i].head), View(lines_[i].tail)};
}

std::string PaneLines::Line(std::size_t i) const {
  const auto [head, tail] = Pieces(i);
  std::string line;
  line.reserve(head.size() + tail.size());
  line.append(head).append(tail);
  return line;
}

PaneLines::Span PaneLines::Store(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < bytes.size()) {
    const std::size_t capacity = std::max(kBlockSize, bytes.size());
    // Left uninitialised: pages are touched only as lines fill them.
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
  }
  Block& block = blocks_.back();
  std::copy(bytes.begin(), bytes.end(), block.data.get() + block.size);
  const Span span{static_cast<std::uint32_t>(blocks_.size() - 1),
                  static_cast<std::uint32_t>(block.size), static_cast<std::uint32_t>(bytes.size())};
  block.size += bytes.size();
  stored_ += bytes.size();
  return span;
}

PaneLines::Entry PaneLines::Make(std::string_view line, std::size_t at) {
  Entry entry;
  if (at > 0) {
    // The start of the line before, as one stored span: its head, or its tail when headless.
    const Entry& before = lines_[at - 1];
    const Span start = before.head.length ? before.head : before.tail;
    const std::size_t shared = pane::CommonStart(line, View(start));
    // A line that agrees with the line before beyond that line's head is stored whole, so that
    // the lines after it (the files of one folder) share the longer start.
    const bool longer = before.head.length && shared == before.head.length &&
                        pane::CommonStart(line.substr(shared), View(before.tail)) >= kMinShared;
    if (shared >= kMinShared && !longer) {
      entry.head = {start.block, start.offset, static_cast<std::uint32_t>(shared)};
      line.remove_prefix(shared);
    }
  }
  entry.tail = Store(line);
  return entry;
}

void PaneLines::Append(std::string_view line) { lines_.push_back(Make(line, lines_.size())); }

void PaneLines::Append(const PaneLines& other) {
  std::string line;
  for (std::size_t i = 0; i < other.Count(); ++i) {
    const auto [head, tail] = other.Pieces(i);
    line.assign(head).append(tail);
    Append(line);
  }
}

void PaneLines::Clear() { *this = PaneLines(); }

PaneLines::Position PaneLines::Clamp(Position p) const {
  if (lines_.empty()) return {};
  p.line = std::min(p.line, Count() - 1);
  p.byte = std::min(p.byte, Length(p.line));
  return p;
}

PaneLines::Position PaneLines::End() const {
  if (lines_.empty()) return {};
  return {Count() - 1, Length(Count() - 1)};
}

PaneLines::Position PaneLines::Replace(Position from, Position to, std::string_view text) {
  if (lines_.empty()) lines_.push_back({});  // the first edit of an empty pane makes its line
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  // The new lines: the start of `from`'s line, the pieces of `text`, the rest of `to`'s line.
  std::vector<std::string> pieces(1, Line(from.line).substr(0, from.byte));
  for (const char c : text) {
    if (c == '\n')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  const Position end{from.line + pieces.size() - 1, pieces.back().size()};
  pieces.back() += Line(to.line).substr(to.byte);
  std::vector<Entry> made;
  made.reserve(pieces.size());
  for (const std::string& piece : pieces) made.push_back({{}, Store(piece)});
  for (std::size_t line = from.line; line <= to.line; ++line) garbage_ += lines_[line].tail.length;
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(from.line);
  lines_.insert(lines_.erase(first, first + static_cast<std::ptrdiff_t>(to.line - from.line + 1)),
                made.begin(), made.end());
  CompactIfWasteful();
  return end;
}

void PaneLines::CompactIfWasteful() {
  if (garbage_ < kBlockSize || garbage_ < stored_ / 2) return;
  PaneLines fresh;
  for (std::size_t i = 0; i < Count(); ++i) fresh.Append(Line(i));
  *this = std::move(fresh);
}

std::string PaneLines::Text(Position from, Position to) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (lines_.empty()) return {};
  std::string out;
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const std::string text = Line(line);
    const std::size_t begin = line == from.line ? from.byte : 0;
    const std::size_t end = line == to.line ? to.byte : text.size();
    out.append(text, begin, end - begin);
    if (line != to.line) out += '\n';
  }
  return out;
}

std::string PaneLines::Bytes() const {
  std::string out;
  if (Empty()) return out;
  for (std::size_t line = 0; line < Count(); ++line) {
    const auto [head, tail] = Pieces(line);
    out.append(head).append(tail).append("\r\n");
  }
  return out;
}
