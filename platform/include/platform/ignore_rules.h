#pragma once
// Git's ignore rules, one folder at a time. A folder's `.gitignore` is parsed once, where the
// folder is read, into rules that refer to those of the folder above; every rule object is
// immutable once made and shared by the folders below, so readers on any thread match entries
// without a lock. Matching follows git: the nearest folder's file first, within a file the last
// matching line, `.git/info/exclude` under all; `!` keeps again, a leading or inner `/` anchors
// to the file's folder, a trailing `/` matches folders only, `**` spans folders, `\` escapes,
// trailing spaces are dropped unless escaped. Names are compared case by case, as git does by
// default on POSIX. An entry inside an ignored folder is never asked about: the walk does not
// enter that folder, which is git's rule that nothing below an ignored folder comes back.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IgnorePattern;

class IgnoreRules {
 public:
  using Ptr = std::shared_ptr<const IgnoreRules>;

  /// The rules of a repository's top folder (or of a walk's root outside any repository):
  /// `exclude` is the text of `.git/info/exclude`, `gitignore` that of the folder's own file
  /// ("" for none).
  static Ptr Top(std::string_view exclude, std::string_view gitignore);

  /// The rules of child folder `name` of the folder `parent` holds the rules of, with the text
  /// of its own `.gitignore` ("" for none). A folder without patterns of its own costs one
  /// small object.
  static Ptr Child(const Ptr& parent, std::string_view name, std::string_view gitignore);

  /// Whether entry `name` of this folder is ignored; `folder`: it is a directory (a link to a
  /// directory counts as a file, as git sees it). `.git` itself is always left out.
  bool Ignored(std::string_view name, bool folder) const;

  IgnoreRules(const IgnoreRules&) = delete;
  IgnoreRules& operator=(const IgnoreRules&) = delete;
  ~IgnoreRules();

  // Made only through Top and Child; public for make_shared.
  struct Made;
  explicit IgnoreRules(Made made);

 private:
  const IgnoreRules* nearest_;  // the nearest folder at or above this one with patterns
  Ptr parent_;                  // keeps the folders above alive
  std::string path_;            // this folder's path from the top, "" or ending in "/"
  std::vector<IgnorePattern> patterns_;
};

}  // namespace platform
