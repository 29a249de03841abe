/*
 * Builds and removes folder trees of any depth using calls relative to an open descriptor, so that
 * no path handed to the kernel grows with depth; failed checks throw runtime_error through Check.
 * Each builder holds one descriptor for the current level and opens the next before closing it.
 * RemoveBelow goes down the same way by first subfolders and comes back up by "..".
 * OpenDescriptors and SoftFileLimit count and cap the descriptors a walk may hold.
 */
#include "tests/support/deep_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {
namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("deep tree fixture: " + what);
}

int OpenFolderAt(int at, const std::string& name) {
  // O_NOFOLLOW makes a link standing where a folder should be fail to open, instead of leading out
  // of the tree.
  const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  Check(fd >= 0, "open " + name);
  return fd;
}

// Creates folder `name` in `at` and returns it open.
int MakeFolderAt(int at, const std::string& name) {
  Check(mkdirat(at, name.c_str(), 0755) == 0, "mkdir " + name);
  return OpenFolderAt(at, name);
}

void MakeFileAt(int at, const std::string& name) {
  const int fd = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  Check(fd >= 0, "create " + name);
  close(fd);
}

// A subfolder of the open folder `fd` ("" when none); the names of its other entries go to
// `files` when there is none.
std::string FirstSubfolder(int fd, std::vector<std::string>& files) {
  // The descriptor is duplicated because closedir closes the one it reads. The copy shares its
  // read position with fd, and rewinddir resets it before listing.
  DIR* dir = fdopendir(dup(fd));
  Check(dir != nullptr, "read folder");
  rewinddir(dir);
  std::string sub;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (e->d_type == DT_DIR) {
      sub = name;
      break;
    }
    // Files are gathered only until the first subfolder turns up, and the caller uses them only
    // when none does.
    files.push_back(name);
  }
  closedir(dir);
  return sub;
}

}  // namespace

void MakeFiles(const std::string& folder, const std::vector<std::string>& names) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open " + folder);
  for (const auto& name : names) MakeFileAt(fd, name);
  close(fd);
}

void MakeComb(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open " + root);
  for (int level = 0; level < depth; ++level) {
    MakeFileAt(fd, "f.txt");
    const int z = MakeFolderAt(fd, "z");
    MakeFileAt(z, "g.txt");
    close(z);
    // The deepest level gets no "d". With depth 2, the root holds f.txt, z/g.txt and d, while d
    // holds only f.txt and z/g.txt.
    if (level + 1 == depth) break;
    const int d = MakeFolderAt(fd, "d");
    close(fd);
    fd = d;
  }
  close(fd);
}

void MakeCombAndChain(const std::string& root, int combDepth, int chainDepth) {
  Check(mkdir((root + "/comb").c_str(), 0755) == 0, "mkdir comb");
  MakeComb(root + "/comb", combDepth);
  Check(mkdir((root + "/chain").c_str(), 0755) == 0, "mkdir chain");
  MakeChain(root + "/chain", "x", chainDepth);
}

std::vector<std::string> MakeChain(const std::string& root, const std::string& name, int depth) {
  std::vector<std::string> files;
  std::string path = root;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open " + root);
  for (int level = 1; level <= depth; ++level) {
    const int next = MakeFolderAt(fd, name);
    close(fd);
    fd = next;
    path += "/" + name;
    // With depth 5, mid.txt goes at level 2 and bottom.txt at level 5. With depth 1, depth / 2 is
    // 0, so only bottom.txt is made and returned.
    if (level == depth / 2 || level == depth) {
      const std::string file = level == depth ? "bottom.txt" : "mid.txt";
      MakeFileAt(fd, file);
      files.push_back(path + "/" + file);
    }
  }
  close(fd);
  return files;
}

void RemoveBelow(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open " + root);
  std::vector<std::string> names;  // from the root down to the folder open as fd
  for (;;) {
    std::vector<std::string> files;
    const std::string sub = FirstSubfolder(fd, files);
    if (!sub.empty()) {
      const int child = OpenFolderAt(fd, sub);
      close(fd);
      fd = child;
      names.push_back(sub);
      continue;
    }
    for (const auto& file : files) unlinkat(fd, file.c_str(), 0);
    if (names.empty()) break;
    // Going up by ".." keeps every call short. The emptied child is removed by the name saved on
    // the way down, and the root itself is kept.
    const int parent = OpenFolderAt(fd, "..");
    close(fd);
    Check(unlinkat(parent, names.back().c_str(), AT_REMOVEDIR) == 0, "rmdir " + names.back());
    names.pop_back();
    fd = parent;
  }
  close(fd);
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  Check(dir != nullptr, "/proc/self/fd");
  while (const dirent* e = readdir(dir)) count += e->d_name[0] != '.';
  closedir(dir);
  // Entries starting with a dot are skipped, which leaves out "." and "..".
  return count - 1;  // the one reading them
}

// Only the soft limit is lowered. A value above the hard limit makes setrlimit fail, so the
// constructor throws.
SoftFileLimit::SoftFileLimit(rlim_t limit) {
  Check(getrlimit(RLIMIT_NOFILE, &saved_) == 0, "getrlimit");
  rlimit lowered = saved_;
  lowered.rlim_cur = limit;
  Check(setrlimit(RLIMIT_NOFILE, &lowered) == 0, "setrlimit");
}

// Restores both limits as they were saved.
SoftFileLimit::~SoftFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

}  // namespace testing_support
