// The process's folders, and which file a path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"

namespace platform {

std::string CurrentFolder() {
  // A removed folder is ENOENT, never a reason to grow: the buffer grows only on ERANGE, and only
  // up to a bound no path the system hands out exceeds.
  constexpr std::size_t kLargest = std::size_t{1} << 20;
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw SystemError(errno, ".");
    if (buffer.size() >= kLargest) throw SystemError(ENAMETOOLONG, ".");
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

void SetCurrentFolder(const std::string& path) {
  if (chdir(path.c_str()) != 0) throw SystemError(errno, path);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(n));
      const auto slash = exe.rfind('/');
      return slash == 0 ? "/" : exe.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

namespace {

// What writing to `path` would write: an existing file (device and inode, no name), or a name
// in an existing folder; nothing when neither is found.
struct WrittenFile {
  dev_t dev;
  ino_t ino;
  std::string name;
  bool operator==(const WrittenFile&) const = default;
};

std::optional<WrittenFile> FileWritten(std::string path) {
  // A link to nothing is followed by its text, as the kernel would follow it to create the
  // file; a bounded number of times, as the kernel bounds it.
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return WrittenFile{st.st_dev, st.st_ino, {}};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::vector<char> text(static_cast<std::size_t>(st.st_size) + 1);
      const ssize_t n = readlink(path.c_str(), text.data(), text.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
      const std::string target(text.data(), static_cast<std::size_t>(n));
      path = target.front() == '/' ? target : folder + "/" + target;
      continue;
    }
    if (stat(folder.c_str(), &st) != 0 || name.empty()) return std::nullopt;
    return WrittenFile{st.st_dev, st.st_ino, name};
  }
  return std::nullopt;
}

}  // namespace

bool NamesStream(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  return stat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto first = FileWritten(a);
  return first && first == FileWritten(b);
}

}  // namespace platform
