#pragma once
// The folders from the root of a walk down to the one it is in, with few of them open: a chain
// of any depth holds a bounded number of descriptors, and memory grows with the depth only by
// the names along the way.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"

namespace lister {

class FolderTrail {
 public:
  static constexpr std::size_t kMaxOpen = 128;

  /// `maxOpen`: at most this many folders below the root are held open at once.
  explicit FolderTrail(std::size_t maxOpen = kMaxOpen) : maxOpen_(maxOpen < 1 ? 1 : maxOpen) {}

  /// Opens the root of the walk. Throws platform::SystemError when it cannot be entered.
  std::shared_ptr<const platform::Folder> EnterRoot(const std::string& path);

  /// Opens subfolder `name` of the deepest folder and makes it the deepest; `path` is its full
  /// path. When the deepest folder's descriptor was closed to spare, it is opened again from
  /// its name below the nearest folder still open. Throws platform::SystemError when a folder
  /// cannot be entered (then nothing changes).
  std::shared_ptr<const platform::Folder> EnterChild(std::string_view name, std::string path);

  /// Makes `folder`, subfolder `name` of the deepest folder opened elsewhere, the deepest.
  void Adopt(std::string_view name, std::string path,
             std::shared_ptr<const platform::Folder> folder);

  /// The number of subfolders the deepest folder will still enter: once none is left, its
  /// descriptor goes (the root's stays to the end, for reopening).
  void Expect(std::size_t children);

  /// Leaves the deepest folder.
  void Leave();

  /// The deepest folder's path.
  std::string_view Path() const { return path_; }

  std::size_t Depth() const { return levels_.size(); }

 private:
  struct Level {
    std::string name;                                // in its parent ("" for the root)
    std::size_t end;                                 // its path is path_ up to here
    std::shared_ptr<const platform::Folder> folder;  // null when done or closed to spare
    std::size_t pending = 0;                         // subfolders still to be entered
  };

  /// Level `k`'s folder, opened again from the nearest open level above when it was closed.
  const platform::Folder& Handle(std::size_t k);
  /// Opens `name` below level `k` as `path`, closing the levels between the root and `k`
  /// when the budget is spent or the system has no descriptor left.
  std::shared_ptr<const platform::Folder> OpenBelow(std::size_t k, std::string_view name,
                                                    std::string path);
  /// Closes the levels between the root and level `k`; false when none was open.
  bool Spare(std::size_t k);
  /// Pushes `folder` as the deepest level, below the one that was.
  void Push(std::string_view name, std::string path,
            std::shared_ptr<const platform::Folder> folder);
  void Release(Level& level);

  std::vector<Level> levels_;
  std::string path_;
  std::size_t maxOpen_;
  std::size_t open_ = 0;  // levels below the root holding their folder
};

}  // namespace lister
