#pragma once
// Widths of the pane's lines in pixels, from the font's own advances, so that wide characters
// and glyphs the font draws wide (box drawing in a CJK font) count as drawn. A line's width is
// the sum of its characters' advances, each looked up once: no text layout per line, which
// keeps appending many lines cheap.
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PaneWidths {
 public:
  explicit PaneWidths(const QFont& font = QFont());

  /// Width of `line` (narrow text, as the run gives it) drawn in the font; a tab counts as a whole
  /// tab stop.
  qreal Width(std::string_view line);
  /// Distance between tab stops: eight spaces.
  qreal TabStop() const { return tabStop_; }

  /// Measures lines one after another, each only from where it stops agreeing with the line
  /// before: the lines of a tree share their glyph prefixes, which are most of their bytes.
  class InTurn {
   public:
    explicit InTurn(PaneWidths& widths) : widths_(widths) {}
    /// Width of the line made of `pieces`, the same sums as Width of it.
    qreal Width(std::array<std::string_view, 2> pieces);

   private:
    // How many bytes after a byte that begins no character the decoder may have read.
    static constexpr std::size_t kJudged = 3;
    PaneWidths& widths_;
    std::string line_, before_;  // this line and the one before
    // Width of each start of before_ (then line_) by its length; -1 where a start cannot be
    // taken up again: inside a character, or just after a byte that begins none.
    std::vector<qreal> starts_{0};
    std::vector<std::size_t> invalid_;  // the bytes of line_ that begin no character
  };

 private:
  /// One character (or a byte that begins none) and its advance.
  struct Unit {
    qreal advance;
    std::size_t length;
    bool valid;  // false: a byte that begins no character, drawn as U+FFFD
  };
  qreal Advance(char32_t c);
  /// The character at byte `i` of `line`.
  Unit Next(std::string_view line, std::size_t i);

  QFontMetricsF metrics_;
  qreal tabStop_;
  std::array<qreal, 128> ascii_{};
  // The advances last looked up, by the code point's low bits: the glyphs and the characters of
  // a tree's names come again and again, and a hash lookup for each would cost more than the
  // rest of the sum.
  struct Recent {
    char32_t c = 0;  // 0 never comes here: it is ASCII
    qreal advance = 0;
  };
  std::array<Recent, 256> recent_{};
  std::unordered_map<char32_t, qreal> others_;
};
