/*
 * Mounts a size-limited tmpfs over an existing folder for the object's lifetime, so writes there
 * meet a real out-of-space error. The constructor records whether the mount worked and the errno
 * text, and the destructor unmounts only a mount it made.
 */
#include "tests/support/small_disk.h"

#include <dirent.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

SmallDisk::SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!mounted_) reason_ = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches the mount even while files in it are still open; the kernel frees it once
  // they are closed.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // Sorted, because readdir returns entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
