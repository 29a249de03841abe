#pragma once
// A small file system of its own (tmpfs) mounted on a folder, to make a full disk real.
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

}  // namespace testing_support
