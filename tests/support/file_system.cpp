/*
 * Fixtures for tests that need a file system of their own or special files. SmallDisk mounts a
 * size-capped tmpfs that every user may write, and records why when the mount fails. The other
 * helpers make entries or inspect them by path.
 */
#include "tests/support/file_system.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {

SmallDisk::SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!mounted_) reason_ = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts even while something inside is still open. Nothing is done when the mount
  // failed.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list.
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void MakeSpecialFiles(const std::string& folder) {
  if (mknod((folder + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mkfifo((folder + "/fifo").c_str(), 0600) != 0)
    throw std::runtime_error("fixture: cannot make special files in " + folder);
}

std::string FileKind(const std::string& path) {
  struct stat st {};
  // lstat describes a link itself, not its target.
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISCHR(st.st_mode)) return "character device";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  return "other";
}

}  // namespace testing_support
