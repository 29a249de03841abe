// The data folder held open by its descriptor. The test is the one a key's path gets: the folder
// is the user's own and no one else may write it, and no one but the user and the superuser can
// rename anything on the way to it, so the folder found is the one every later write reaches.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/error.h"
#include "platform/pinned_folder.h"

namespace platform {
namespace {

// Empty when `folder` may be above a data folder: the user's or the superuser's, and writable by
// no one else but in a sticky folder, where others may not rename what is not theirs.
std::string UnsafeAbove(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return folder + ": " + SystemMessage(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != geteuid() && st.st_uid != 0) return folder + " is owned by another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return folder + " is writable by other users";
  return {};
}

// Empty when every folder above `path` (an absolute path) passes UnsafeAbove.
std::string UnsafeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (std::string why = UnsafeAbove(path.substr(0, slash)); !why.empty()) return why;
  }
  return UnsafeAbove("/");
}

std::string Unsafe(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != geteuid()) return "owned by another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return {};
}

// Opens the folder `path` once it passes the test; -1 and `why` when it does not.
int OpenTested(const std::string& path, std::string& why) {
  struct stat st {};
  // A link is followed only when the user made it: another's could lead anywhere the user owns.
  if (lstat(path.c_str(), &st) != 0) return why = SystemMessage(errno), -1;
  if (S_ISLNK(st.st_mode) && st.st_uid != geteuid()) return why = "a link made by another user", -1;
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return why = SystemMessage(errno), -1;
  const int fd = open(resolved.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return why = errno == ENOTDIR ? "not a folder" : SystemMessage(errno), -1;
  if (fstat(fd, &st) != 0) {
    why = SystemMessage(errno);
  } else {
    why = Unsafe(st);
  }
  // The folders on the way, as given (where the link lies) and as resolved (where it leads).
  if (why.empty() && path.front() == '/') why = UnsafeParents(path);
  if (why.empty()) why = UnsafeParents(resolved.get());
  // Opened before the folders above were known to be safe: it must still be what the path names.
  struct stat now {};
  if (why.empty() &&
      (lstat(resolved.get(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
    why = "changed while it was opened";
  }
  if (!why.empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<PinnedFolder> PinnedFolder::Open(const std::string& path, std::string* problem) {
  std::string why;
  const int fd = OpenTested(path, why);
  if (fd < 0) {
    if (problem) *problem = path + ": " + why;
    return std::nullopt;
  }
  return PinnedFolder(path, fd);
}

PinnedFolder::~PinnedFolder() {
  if (handle_ >= 0) close(handle_);
}

PinnedFolder::PinnedFolder(PinnedFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

PinnedFolder& PinnedFolder::operator=(PinnedFolder&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) close(handle_);
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

std::string PinnedFolder::Recheck() const {
  struct stat held {};
  if (fstat(handle_, &held) != 0) return path_ + ": " + SystemMessage(errno);
  if (std::string why = Unsafe(held); !why.empty()) return path_ + ": " + why;
  std::string why;
  const int fd = OpenTested(path_, why);
  if (fd < 0) return path_ + ": " + why;
  close(fd);
  return {};
}

bool PinnedFolder::Holds(const std::string& name) const {
  struct stat st {};
  return fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void PinnedFolder::Remove(const std::string& name) const {
  if (handle_ >= 0) unlinkat(handle_, name.c_str(), 0);
}

}  // namespace platform
