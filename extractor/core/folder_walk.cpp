/*
 * Walks the tree depth first over a stack of levels, each holding a folder's shared listing, the
 * index of its next folder to enter and, while still needed, an open descriptor. Next lists the
 * root once, then enters the deepest level's next folder or pops exhausted levels. Opening a child
 * may reopen closed ancestors (Handle) or close middle ones (Spare), and open_ counts the
 * descriptors held below the root.
 */
#include "extractor/core/folder_walk.h"

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/paths.h"

namespace extractor {
namespace {

// EMFILE is the process's descriptor limit and ENFILE the system's; only these make closing other
// descriptors and retrying worthwhile.
bool IsShortOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }

std::shared_ptr<const Listing> Read(const platform::Folder& folder, bool fileInfo) {
  auto listing = std::make_shared<Listing>();
  listing->entries = folder.List(&listing->error);
  if (fileInfo) {
    // Infos align with entries by index; folder entries keep a default info.
    listing->infos.resize(listing->entries.size());
    for (std::size_t i = 0; i < listing->entries.size(); ++i) {
      if (!listing->entries[i].IsFolder())
        listing->infos[i] = folder.Info(listing->entries[i].name);
    }
  }
  return listing;
}

std::shared_ptr<const Listing> Unentered(int err) {
  auto listing = std::make_shared<Listing>();
  listing->error = err;
  return listing;
}

}  // namespace

FolderWalk::FolderWalk(platform::Folder root, std::string rootPrefix, bool hidden,
                       std::size_t maxOpen, const ExtractRules* rules, bool fileInfo)
    : path_(std::move(rootPrefix)),
      hidden_(hidden),
      maxOpen_(std::max<std::size_t>(maxOpen, 1)),
      rules_(rules),
      fileInfo_(fileInfo) {
  Level level;
  // end indexes the prefix's trailing separator, so Pop's resize to end + 1 keeps it.
  level.end = path_.empty() ? 0 : path_.size() - 1;
  level.folder.emplace(std::move(root));
  levels_.push_back(std::move(level));
}

std::shared_ptr<const Listing> FolderWalk::Next() {
  if (levels_.size() == 1 && !levels_[0].listing) {
    Level& root = levels_[0];
    root.listing = Read(*root.folder, fileInfo_);
    // The root's entries are level 1.
    root.next = NextEntered(*root.listing, 0, 1);
    return root.listing;
  }
  while (!levels_.empty()) {
    const Level& top = levels_.back();
    if (top.next < top.listing->entries.size()) return Enter(levels_.size() - 1);
    Pop();
  }
  return nullptr;
}

std::shared_ptr<const Listing> FolderWalk::Enter(std::size_t k) {
  Level& parent = levels_[k];
  // The listing is shared and never changes, so the name stays valid while levels_ grows.
  const std::string& name = parent.listing->entries[parent.next].name;
  // Advanced before opening, so a folder that fails is not retried, and ReleaseIfDone sees whether
  // level k is finished.
  parent.next = NextEntered(*parent.listing, parent.next + 1, k + 1);
  const std::string path = path_ + name;
  std::optional<platform::Folder> child;
  int err = 0;
  try {
    child.emplace(OpenBelow(k, name, path));
  } catch (const platform::SystemError& e) {
    err = e.error();
  }
  ReleaseIfDone(k);
  // A failed open still gives one listing, empty with the errno, and pushes no level.
  if (!child) return Unentered(err);

  Level level;
  level.name = name;
  level.end = path.size();
  level.listing = Read(*child, fileInfo_);
  level.next = NextEntered(*level.listing, 0, levels_.size() + 1);
  if (level.next < level.listing->entries.size()) {  // else no child of it is ever opened
    level.folder = std::move(child);
    ++open_;
  }
  path_ += name;
  path_ += platform::kSeparator;
  auto listing = level.listing;
  levels_.push_back(std::move(level));
  return listing;
}

platform::Folder FolderWalk::OpenBelow(std::size_t k, const std::string& name,
                                       const std::string& path) {
  Handle(k);
  // At the budget, shallower descriptors are closed first; after EMFILE or ENFILE they are closed
  // and the open is tried once more, rethrowing when none was open.
  if (open_ >= maxOpen_) Spare(k);
  try {
    return levels_[k].folder->OpenChild(name, path);
  } catch (const platform::SystemError& e) {
    if (!IsShortOfDescriptors(e.error()) || !Spare(k)) throw;
  }
  return levels_[k].folder->OpenChild(name, path);
}

platform::Folder& FolderWalk::Handle(std::size_t k) {
  if (levels_[k].folder) return *levels_[k].folder;
  std::size_t j = k;
  while (!levels_[j].folder) --j;  // the root keeps its descriptor to the end
  // Reopens each closed level downward by name from the nearest open ancestor, releasing any
  // parent that is already done.
  for (std::size_t m = j + 1; m <= k; ++m) {
    Level& level = levels_[m];
    level.folder.emplace(OpenBelow(m - 1, level.name, path_.substr(0, level.end)));
    ++open_;
    ReleaseIfDone(m - 1);
  }
  return *levels_[k].folder;
}

bool FolderWalk::Spare(std::size_t k) {
  bool closed = false;
  // Starts at 1, so the root stays open, and stops before k, whose descriptor is about to be used.
  for (std::size_t m = 1; m < k; ++m) {
    if (levels_[m].folder) {
      levels_[m].folder.reset();
      --open_;
      closed = true;
    }
  }
  return closed;
}

void FolderWalk::ReleaseIfDone(std::size_t k) {
  Level& level = levels_[k];
  if (k > 0 && level.folder && level.next == level.listing->entries.size()) {
    level.folder.reset();
    --open_;
  }
}

void FolderWalk::Pop() {
  // The root's descriptor is not counted in open_.
  if (levels_.back().folder && levels_.size() > 1) --open_;
  levels_.pop_back();
  if (!levels_.empty()) path_.resize(levels_.back().end + 1);
}

std::size_t FolderWalk::NextEntered(const Listing& listing, std::size_t from,
                                    std::size_t level) const {
  while (from < listing.entries.size() &&
         !IsEntered(listing.entries[from], hidden_, rules_, level)) {
    ++from;
  }
  return from;
}

}  // namespace extractor
