#pragma once
// File-system fixtures beyond plain trees: a small disk of its own, special files, and what a
// folder holds.
#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

class SmallDisk {
 public:
  /// Mounts a tmpfs of `bytes` on the existing folder `folder`. Needs the right to mount;
  /// mounted() tells whether it worked and reason() why not.
  SmallDisk(std::string folder, std::size_t bytes);
  /// Unmounts it (whatever it still holds goes with it).
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string reason_;
};

/// The names in folder `folder`, hidden ones included, sorted.
std::vector<std::string> Names(const std::string& folder);

/// Makes, in the existing folder `folder`, "null" (a character device like /dev/null) and
/// "fifo" (a FIFO). Throws when they cannot be made.
void MakeSpecialFiles(const std::string& folder);

/// What `path` itself is (links not followed): "file", "folder", "link", "character device",
/// "fifo", "other", or "missing".
std::string FileKind(const std::string& path);

}  // namespace testing_support
