/*
 * Builds the gitignore rules for a walk. It reads a repository's `info/exclude` and each folder's
 * `.gitignore`. A read that fails is recorded in `unread` and counts as empty text, so the walk
 * goes on. IgnoreRulesAt walks up from the root to the folder holding `.git`, makes Top rules
 * there, and adds a Child rule set for each folder back down to the root. IgnoreRulesBelow extends
 * the rules for each folder met during the walk.
 */
#include "platform/ignore_files.h"

#include "platform/file_reader.h"
#include "platform/paths.h"

namespace platform {
namespace {

// On Windows both backslash and slash count as separators.
constexpr const char* kSeparators = kSeparator == '/' ? "/" : "\\/";

std::string ReadOrNote(const std::string& path, std::vector<SystemError>& unread) {
  try {
    return ReadIgnoreFile(path);
  } catch (const SystemError& e) {
    unread.push_back(e);
    return {};
  }
}

std::string ExcludeText(const std::string& folder, std::vector<SystemError>& unread) {
  return ReadOrNote(Join(Join(Join(folder, ".git"), "info"), "exclude"), unread);
}

// The folder above `path`, "" at a root ("/", "C:\").
std::string Above(const std::string& path) {
  // "/a/b" gives "/a"; "/a" gives "/", since its only separator is the first; "C:\x" gives "C:\".
  // "a" and "/a/" give "".
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos || cut + 1 == path.size()) return {};
  const bool root = path.find_first_of(kSeparators) == cut;
  return path.substr(0, root ? cut + 1 : cut);
}

}  // namespace

std::string ReadIgnoreFile(const std::string& path) {
  try {
    return ReadRegularFile(path).bytes;
  } catch (const SystemError& e) {
    // These two codes return empty text; any other failure is rethrown for the caller to note.
    const int code = WindowsCode(e.error());
    if (code == 2 || code == 3) return {};
    throw;
  }
}

IgnoreStart IgnoreRulesAt(const std::string& root) {
  // The folders from `root` up to the repository's top, nearest first.
  std::vector<std::string> chain{root};
  // Stops at the first folder containing `.git`, or when no folder is left above.
  for (std::string up = Above(root); !Exists(Join(chain.back(), ".git")) && !up.empty();
       up = Above(up)) {
    chain.push_back(up);
  }
  IgnoreStart start;
  // With no repository found, the root alone serves as the top.
  if (!Exists(Join(chain.back(), ".git"))) chain.assign(1, root);
  const std::string& top = chain.back();
  start.rules = IgnoreRules::Top(ExcludeText(top, start.unread),
                                 ReadOrNote(Join(top, ".gitignore"), start.unread));
  // Goes from just below the top down to the root, naming each folder by its last path component.
  for (auto folder = chain.rbegin() + 1; folder != chain.rend(); ++folder) {
    const std::string name = folder->substr(folder->find_last_of(kSeparators) + 1);
    start.rules = IgnoreRules::Child(start.rules, name,
                                     ReadOrNote(Join(*folder, ".gitignore"), start.unread));
  }
  return start;
}

IgnoreRules::Ptr IgnoreRulesBelow(const IgnoreRules::Ptr& parent, std::string_view name,
                                  const std::string& path, bool hasGitignore, bool hasGit,
                                  std::vector<SystemError>& unread) {
  const std::string text = hasGitignore ? ReadOrNote(Join(path, ".gitignore"), unread) : "";
  // A folder holding `.git` starts fresh rules and inherits nothing from its parent.
  if (hasGit) return IgnoreRules::Top(ExcludeText(path, unread), text);
  return IgnoreRules::Child(parent, name, text);
}

}  // namespace platform
