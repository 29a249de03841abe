/*
 * Keeps the chain of folders from the root down to the current one, holding a path string and a
 * name for each level. Push counts down the parent's `pending` and releases its descriptor after
 * its last child, so only the root and folders still due to enter children stay open. When the
 * budget of open folders is spent, or the system runs out of descriptors, Spare closes the levels
 * between the root and the target. Handle reopens closed levels by name from the nearest open
 * ancestor.
 */
#include "lister/core/folder_trail.h"

#include <cerrno>

#include "platform/error.h"

namespace lister {
namespace {

// EMFILE means the process limit on descriptors was reached; ENFILE means the system-wide limit
// was reached.
bool IsShortOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }

}  // namespace

std::shared_ptr<const platform::Folder> FolderTrail::EnterRoot(const std::string& path) {
  auto folder = std::make_shared<const platform::Folder>(platform::Folder::Open(path));
  levels_.clear();
  open_ = 0;
  path_ = path;
  // The root's `end` is the length of the whole path, so Leave can cut `path_` back to it.
  levels_.push_back({std::string(), path_.size(), folder, 0});
  return folder;
}

std::shared_ptr<const platform::Folder> FolderTrail::EnterChild(std::string_view name,
                                                                std::string path) {
  const std::size_t k = levels_.size() - 1;
  // The deepest level may have been closed to spare descriptors, so it is reopened before a child
  // is opened under it.
  Handle(k);
  auto child = OpenBelow(k, name, path);
  Push(name, std::move(path), child);
  return child;
}

void FolderTrail::Adopt(std::string_view name, std::string path,
                        std::shared_ptr<const platform::Folder> folder) {
  if (open_ >= maxOpen_) Spare(levels_.size() - 1);
  Push(name, std::move(path), std::move(folder));
}

void FolderTrail::Push(std::string_view name, std::string path,
                       std::shared_ptr<const platform::Folder> folder) {
  Level& parent = levels_.back();
  // Entering the last expected child releases the parent's descriptor; the child is already open
  // by this point.
  if (parent.pending > 0 && --parent.pending == 0) Release(parent);
  path_ = std::move(path);
  levels_.push_back({std::string(name), path_.size(), std::move(folder), 0});
  ++open_;
}

void FolderTrail::Expect(std::size_t children) {
  Level& level = levels_.back();
  level.pending = children;
  if (children == 0) Release(level);
}

void FolderTrail::Leave() {
  Release(levels_.back());
  levels_.pop_back();
  if (!levels_.empty()) path_.resize(levels_.back().end);
}

const platform::Folder& FolderTrail::Handle(std::size_t k) {
  if (levels_[k].folder) return *levels_[k].folder;
  std::size_t j = k;
  while (!levels_[j].folder) --j;  // the root keeps its folder to the end
  for (std::size_t m = j + 1; m <= k; ++m) {
    Level& level = levels_[m];
    // A closed level is reopened from its name below its parent, using the prefix of `path_` that
    // ends at its own `end`.
    level.folder = OpenBelow(m - 1, level.name, path_.substr(0, level.end));
    ++open_;
    // An intermediate level with no children left was opened only to reach the level below, so it
    // is closed again.
    if (levels_[m - 1].pending == 0) Release(levels_[m - 1]);  // it was opened only to get here
  }
  return *levels_[k].folder;
}

std::shared_ptr<const platform::Folder> FolderTrail::OpenBelow(std::size_t k, std::string_view name,
                                                               std::string path) {
  if (open_ >= maxOpen_) Spare(k);
  try {
    return std::make_shared<const platform::Folder>(levels_[k].folder->OpenChild(name, path));
  } catch (const platform::SystemError& e) {
    // A shortage of descriptors is retried once, after sparing. Any other error, or a shortage
    // with nothing left to close, is rethrown.
    if (!IsShortOfDescriptors(e.error()) || !Spare(k)) throw;
  }
  return std::make_shared<const platform::Folder>(
      levels_[k].folder->OpenChild(name, std::move(path)));
}

bool FolderTrail::Spare(std::size_t k) {
  bool closed = false;
  // Levels from 1 to k-1 are closed; the root and level `k`, the parent about to be used, stay
  // open. For root, A, B, C with k = 3, A and B are closed.
  for (std::size_t m = 1; m < k; ++m) {
    if (levels_[m].folder) {
      Release(levels_[m]);
      closed = true;
    }
  }
  return closed;
}

void FolderTrail::Release(Level& level) {
  // The root is never released, so there is always a folder to reopen the others from.
  if (!level.folder || &level == &levels_.front()) return;
  level.folder.reset();
  --open_;
}

}  // namespace lister
