#pragma once
// The options a run reads. The window implements them over its controls; a run asks for each
// one at the moment it uses it, so a change made during a run applies to later lines only.
#include <string>

#include "lister/core/default_glyphs.h"
#include "platform/text.h"

namespace lister {

class RunOptions {
 public:
  virtual ~RunOptions() = default;
  /// The vertical glyph in effect (the window's VertLine).
  virtual std::string VerticalGlyph() const = 0;
  virtual std::string SpaceGlyph() const = 0;
  virtual std::string BranchGlyph() const = 0;
  virtual std::string HorizontalGlyph() const = 0;
  /// Which files are listed (Windows wildcard, matched on the name alone).
  virtual std::string FileMask() const = 0;
  /// When true, no file lines and no file nodes at all.
  virtual bool HideFiles() const = 0;
  /// When true, file lines use the bare prefix (no branch glyph, no horizontal run).
  virtual bool SpacesForFolderLines() const = 0;
  /// When true, file lines and file nodes carry a size text.
  virtual bool ShowSize() const = 0;
  /// When true, file lines carry the time of last change after the size (--time).
  virtual bool ShowTime() const { return false; }
  /// True when no option changes during a run, so that lines may be drawn ahead of it.
  virtual bool Fixed() const { return false; }
};

/// The texts of the four glyph edits and the states of the boxes, as plain values.
struct OptionValues {
  // In the narrow encoding; `vertical` is the vertical glyph edit, not yet VertLine.
  std::string vertical = platform::FromUtf8(kDefaultVerticalUtf8);
  std::string branch = platform::FromUtf8(kDefaultBranchUtf8);
  std::string horizontal = platform::FromUtf8(kDefaultHorizontalUtf8);
  std::string space = platform::FromUtf8(kDefaultSpaceUtf8);
  std::string mask = "*.*";
  bool hideFiles = false;
  bool spacesForFolderLines = false;
  bool showSize = false;
  bool showTime = false;
};

/// The vertical glyph in effect for these edit texts: the space glyph while spaces for folder
/// lines is on, else the vertical glyph edit.
inline std::string VertLineFor(bool spacesForFolderLines, const std::string& vertical,
                               const std::string& space) {
  return spacesForFolderLines ? space : vertical;
}

/// Options that never change during a run (command line, tests): `values` is set before it.
class FixedRunOptions : public RunOptions {
 public:
  explicit FixedRunOptions(OptionValues values = {}) : values(std::move(values)) {}
  std::string VerticalGlyph() const override {
    return VertLineFor(values.spacesForFolderLines, values.vertical, values.space);
  }
  std::string SpaceGlyph() const override { return values.space; }
  std::string BranchGlyph() const override { return values.branch; }
  std::string HorizontalGlyph() const override { return values.horizontal; }
  std::string FileMask() const override { return values.mask; }
  bool HideFiles() const override { return values.hideFiles; }
  bool SpacesForFolderLines() const override { return values.spacesForFolderLines; }
  bool ShowSize() const override { return values.showSize; }
  bool ShowTime() const override { return values.showTime; }
  bool Fixed() const override { return true; }

  OptionValues values;
};

}  // namespace lister
