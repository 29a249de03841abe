#pragma once
// The text pane's lines, without Qt. The bytes live in fixed-size blocks that are written once
// and never moved, so appending never copies what is already there. A line is a head and a
// tail: the head may be the start of the line before it, which the lines of a text tree share
// (the glyph prefix of one folder), so such a line stores only what differs. An edit stores
// its changed lines anew and leaves the old bytes in place (later heads may still point at
// them) until the garbage outweighs the text and the store is rebuilt.
//
// Lines hold no line ends; a line end exists only between two entries, so a line can hold any
// byte, including characters other text widgets take as line breaks (U+2028, U+2029).
// The index costs 24 bytes a line.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PaneLines {
 public:
  /// A place in the text: before byte `byte` of line `line`.
  struct Position {
    std::size_t line = 0;
    std::size_t byte = 0;
    auto operator<=>(const Position&) const = default;
  };

  PaneLines() = default;
  PaneLines(PaneLines&&) = default;
  PaneLines& operator=(PaneLines&&) = default;

  /// Number of lines; an empty store has none (an edit at {0, 0} then makes the first).
  std::size_t Count() const { return lines_.size(); }
  /// True when there is no text at all: no line, or one empty line.
  bool Empty() const { return Count() == 0 || (Count() == 1 && Length(0) == 0); }
  /// Line `i` (below Count()) as its two stored pieces, which together are its bytes; valid
  /// until the next change.
  std::array<std::string_view, 2> Pieces(std::size_t i) const;
  /// Line `i` (below Count()).
  std::string Line(std::size_t i) const;
  /// Length of line `i` (below Count()) in bytes.
  std::size_t Length(std::size_t i) const { return lines_[i].head.length + lines_[i].tail.length; }
  /// Bytes held for the text, garbage of edits included (not the index).
  std::size_t StoredBytes() const { return stored_; }

  /// Adds `line` (no line end in it) as a new last line.
  void Append(std::string_view line);
  /// Adds every line of `other` after the last line.
  void Append(const PaneLines& other);
  /// Removes every line.
  void Clear();

  /// `p` moved into the text: its line below Count() (the last line), its byte at most that
  /// line's length. {0, 0} in an empty store.
  Position Clamp(Position p) const;
  /// The position after the last byte of the last line ({0, 0} in an empty store).
  Position End() const;

  /// Replaces the text from `from` to `to` (clamped, either order) by `text`, where each "\n"
  /// of `text` ends a line: an empty `text` deletes (joining lines when the range crosses a
  /// line end), a "\n" alone splits a line. Returns the position just after the inserted text.
  Position Replace(Position from, Position to, std::string_view text);
  /// The text from `from` to `to` (clamped, either order), "\n" between lines.
  std::string Text(Position from, Position to) const;
  /// Every line followed by CR LF, the bytes as stored; nothing when Empty().
  std::string Bytes() const;

 private:
  struct Span {  // bytes in a block
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  struct Entry {
    Span head, tail;
  };
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0, capacity = 0;
  };

  std::string_view View(Span span) const;
  /// Copies `bytes` into a block, never splitting them.
  Span Store(std::string_view bytes);
  /// The entry for `line`, its head shared with the line before `at` where they agree.
  Entry Make(std::string_view line, std::size_t at);
  /// Rebuilds the blocks from the lines when edits left more garbage than text.
  void CompactIfWasteful();

  std::vector<Block> blocks_;
  // A deque, not a vector: growing it never moves (and so never touches again) the entries
  // already there, which for a million lines would stall the window for a tenth of a second.
  std::deque<Entry> lines_;
  std::size_t stored_ = 0;
  std::size_t garbage_ = 0;  // stored bytes no line uses any more (an estimate)
};
