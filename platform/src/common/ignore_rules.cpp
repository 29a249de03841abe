#include "platform/ignore_rules.h"

#include "ignore_pattern.h"

namespace platform {

struct IgnoreRules::Made {
  Ptr parent;
  std::string path;
  std::vector<IgnorePattern> patterns;
};

IgnoreRules::IgnoreRules(Made made)
    : nearest_(nullptr),
      parent_(std::move(made.parent)),
      path_(std::move(made.path)),
      patterns_(std::move(made.patterns)) {
  nearest_ = !patterns_.empty() ? this : parent_ ? parent_->nearest_ : nullptr;
}

IgnoreRules::~IgnoreRules() = default;

IgnoreRules::Ptr IgnoreRules::Top(std::string_view exclude, std::string_view gitignore) {
  // The exclude file is a level of its own below the top's file, so the top's lines win.
  auto base = std::make_shared<const IgnoreRules>(Made{{}, {}, IgnorePattern::ParseFile(exclude)});
  return std::make_shared<const IgnoreRules>(
      Made{std::move(base), {}, IgnorePattern::ParseFile(gitignore)});
}

IgnoreRules::Ptr IgnoreRules::Child(const Ptr& parent, std::string_view name,
                                    std::string_view gitignore) {
  std::string path = parent->path_;
  path.append(name).push_back('/');
  auto patterns = IgnorePattern::ParseFile(gitignore);
  // A folder without patterns need not keep the chain of those above it that have none.
  Ptr above =
      patterns.empty() && parent->patterns_.empty() && parent->parent_ ? parent->parent_ : parent;
  return std::make_shared<const IgnoreRules>(
      Made{std::move(above), std::move(path), std::move(patterns)});
}

bool IgnoreRules::Ignored(std::string_view name, bool folder) const {
  if (name == ".git") return true;
  std::string rel;  // the entry's path from the top, made only for a pattern with a "/"
  for (const IgnoreRules* level = nearest_; level;
       level = level->parent_ ? level->parent_->nearest_ : nullptr) {
    for (auto p = level->patterns_.rbegin(); p != level->patterns_.rend(); ++p) {
      if (p->anchored() && rel.empty()) rel.append(path_).append(name);
      const std::string_view below =
          p->anchored() ? std::string_view(rel).substr(level->path_.size()) : name;
      if (p->Matches(below, name, folder)) return !p->negated();
    }
  }
  return false;
}

}  // namespace platform
