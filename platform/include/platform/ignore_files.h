#pragma once
// Reading the ignore files a walk with git's rules needs. A file that exists but cannot be read
// is handed back as a SystemError naming it, so the consumer says so on standard error and
// lists the rest, its rules left out.
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/ignore_rules.h"

namespace platform {

/// The text of ignore file `path`, "" when there is none (nor its folder). Throws SystemError
/// naming `path` for any other failure, a folder or a device in its place included.
std::string ReadIgnoreFile(const std::string& path);

struct IgnoreStart {
  IgnoreRules::Ptr rules;
  std::vector<SystemError> unread;  // ignore files that exist but could not be read
};

/// The rules in force in folder `root` (absolute): from the top of the repository holding it
/// (the nearest folder at or above it that holds `.git`), `.git/info/exclude` and every
/// `.gitignore` from there down to `root`; outside any repository, `root`'s own `.gitignore`.
IgnoreStart IgnoreRulesAt(const std::string& root);

/// The rules of child folder `name` (full path `path`) of a folder with rules `parent`, made
/// where the child is read. `hasGitignore`: its listing holds ".gitignore"; `hasGit`: ".git",
/// which starts a repository of its own, with its own exclude file and none of the rules above.
/// An ignore file that cannot be read is added to `unread`.
IgnoreRules::Ptr IgnoreRulesBelow(const IgnoreRules::Ptr& parent, std::string_view name,
                                  const std::string& path, bool hasGitignore, bool hasGit,
                                  std::vector<SystemError>& unread);

}  // namespace platform
