#pragma once
// One line of an ignore file, parsed, and git's wildcard matching of a path against it.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IgnorePattern {
 public:
  /// Parses the lines of an ignore file's `text`; blank lines and comments give nothing.
  static std::vector<IgnorePattern> ParseFile(std::string_view text);

  /// Whether the pattern matches the entry: `rel` is its path from the ignore file's folder,
  /// `name` its last part, `folder` whether it is a directory.
  bool Matches(std::string_view rel, std::string_view name, bool folder) const;

  bool negated() const { return negated_; }
  bool anchored() const { return anchored_; }

 private:
  std::string glob_;
  bool negated_ = false;
  bool folderOnly_ = false;
  bool anchored_ = false;  // matched against the whole path, not the last part alone
};

/// Git's wildcard match of `text` against `glob`, where `*`, `?` and classes never match "/" and
/// `**` between slashes (or at either end) matches any number of folders.
bool WildMatch(std::string_view glob, std::string_view text);

}  // namespace platform
