#pragma once
// The text pane's lines, without Qt: one byte buffer holding every line's bytes back to back and
// the offset where each line starts, so a line costs its bytes plus one offset, and appending
// never moves what is already there. Lines hold no line ends; a line end exists only between
// two entries, so a line can hold any byte, including characters other text widgets take as line
// breaks (U+2028, U+2029).
#include <compare>
#include <cstddef>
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

  /// Number of lines; an empty store has none (an edit at {0, 0} then makes the first).
  std::size_t Count() const { return starts_.size(); }
  /// True when there is no text at all: no line, or one empty line.
  bool Empty() const { return bytes_.empty() && Count() <= 1; }
  /// Line `i` (below Count()); valid until the next change.
  std::string_view Line(std::size_t i) const;
  /// Bytes of all lines together, without line ends.
  std::size_t ByteSize() const { return bytes_.size(); }

  /// Adds `line` (no line end in it) as a new last line.
  void Append(std::string_view line);
  /// Adds every line of `other` after the last line, in one move.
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
  std::size_t Start(std::size_t line) const { return starts_[line]; }
  std::size_t Finish(std::size_t line) const;
  std::size_t Offset(Position p) const { return starts_[p.line] + p.byte; }

  std::string bytes_;
  std::vector<std::size_t> starts_;  // where each line begins in bytes_
};
