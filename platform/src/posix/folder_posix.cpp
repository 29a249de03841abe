#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/folder.h"

namespace platform {
namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryType TypeOf(unsigned char type) {
  switch (type) {
    case DT_LNK: return EntryType::Link;
    case DT_FIFO: return EntryType::Fifo;
    case DT_SOCK: return EntryType::Socket;
    case DT_CHR: return EntryType::CharDevice;
    case DT_BLK: return EntryType::BlockDevice;
    default: return EntryType::Plain;
  }
}

// The d_type a mode gives, for a file system whose listing tells none.
unsigned char DirentType(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISSOCK(mode)) return DT_SOCK;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return DT_REG;
}

// The entry's kind; `type` is the listing's d_type, set from the entry itself when it was
// DT_UNKNOWN.
EntryKind KindOf(int dirFd, const char* name, unsigned char& type) {
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
    type = DirentType(st.st_mode);
  }
  if (type == DT_DIR) return EntryKind::Folder;
  if (type != DT_LNK) return EntryKind::File;
  // A link: a folder when its target is one, else a file (also when broken).
  if (fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return EntryKind::FolderLink;
  return EntryKind::File;
}

int OpenAt(int atFd, const char* name, int flags) {
  int fd;
  do {
    fd = openat(atFd, name, flags | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Entering a folder needs the right to search it, as on Windows; reading it is a separate
// right that only the listing needs. A folder that may be entered but not read is opened as a
// bare path handle, whose listing then fails.
int EnterAt(int atFd, const char* name, int extraFlags) {
  int fd = OpenAt(atFd, name, O_RDONLY | extraFlags);
  if (fd >= 0 || errno != EACCES) return fd;
  fd = OpenAt(atFd, name, O_PATH | extraFlags);
  if (fd < 0) return fd;
  if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// True when the folder on `fd` is the root of a mounted file system: its parent lies on another
// device, or it is its own parent ("/").
bool IsMountRoot(int fd) {
  struct stat self {
  }, parent{};
  if (fstat(fd, &self) != 0 || fstatat(fd, "..", &parent, 0) != 0) return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Reads every entry of the open folder `fd` with large getdents64 calls (no DIR allocation, no
// second open), into `entries` from `used` on, reusing the entries already there. Returns 0, or
// the errno of a failed read; entries read before it are kept.
int ReadEntries(int fd, std::vector<Entry>& entries, std::size_t& used,
                const std::atomic<bool>* cancel) {
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return ECANCELED;
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += d->d_reclen;
      if (IsDotOrDotDot(d->d_name)) continue;
      Entry& e = used < entries.size() ? entries[used] : entries.emplace_back();
      ++used;
      e.name.assign(d->d_name);
      unsigned char type = d->d_type;
      e.kind = KindOf(fd, d->d_name, type);
      e.type = TypeOf(type);
      e.hidden = d->d_name[0] == '.';
      // The file system's own folder, as "System Volume Information" is a drive's. Asked only
      // for that name, so other listings pay nothing.
      e.system = e.kind == EntryKind::Folder && std::strcmp(d->d_name, "lost+found") == 0 &&
                 IsMountRoot(fd);
    }
  }
}

}  // namespace

Folder Folder::Open(const std::string& path) {
  if (const int err = InjectedFault(Op::OpenFolder, path)) throw SystemError(err, path);
  // The root of a walk may itself be reached through links; only children are never followed.
  const int fd = EnterAt(AT_FDCWD, path.c_str(), 0);
  if (fd < 0) throw SystemError(errno, path);
  return Folder(fd, path);
}

Folder Folder::OpenChild(std::string_view name, std::string childPath, bool followLink) const {
  if (const int err = InjectedFault(Op::OpenFolder, childPath)) throw SystemError(err, childPath);
  // A name fits in NAME_MAX bytes; a longer one is refused by the system as too long.
  char terminated[NAME_MAX + 2];
  const std::size_t kept = std::min(name.size(), sizeof terminated - 1);
  std::memcpy(terminated, name.data(), kept);
  terminated[kept] = '\0';
  const int fd = EnterAt(static_cast<int>(native_), terminated, followLink ? 0 : O_NOFOLLOW);
  if (fd < 0) throw SystemError(errno == ELOOP ? ENOTDIR : errno, std::move(childPath));
  return Folder(fd, std::move(childPath));
}

std::vector<Entry> Folder::List(int* err) const {
  std::vector<Entry> entries;
  ListInto(entries, err);
  return entries;
}

void Folder::ListInto(std::vector<Entry>& entries, int* err,
                      const std::atomic<bool>* cancel) const {
  std::size_t used = 0;
  if (err) *err = 0;
  if (const int injected = InjectedFault(Op::ListFolder, path_)) {
    if (err) *err = injected;
    entries.clear();
    return;
  }
  const int fd = static_cast<int>(native_);
  // Every listing starts at the first entry; a handle not yet read is there already.
  int error =
      !listed_ || lseek(fd, 0, SEEK_SET) == 0 ? ReadEntries(fd, entries, used, cancel) : errno;
  listed_ = true;
  if (error == EBADF) {
    // A folder that could be entered but not read holds a bare path handle: try reading it
    // afresh, which fails with the real reason unless its rights have changed since.
    const int readable = OpenAt(fd, ".", O_RDONLY);
    error = readable < 0 ? errno : ReadEntries(readable, entries, used, cancel);
    if (readable >= 0) close(readable);
  }
  entries.resize(used);
  if (error != ECANCELED && !SortForListing(entries, cancel)) error = ECANCELED;
  if (err) *err = error;
}

FileInfo Folder::Info(std::string_view name) const {
  struct stat st {};
  const std::string n(name);
  if (fstatat(static_cast<int>(native_), n.c_str(), &st, 0) != 0)
    return {0, false, kUnknownTime, errno};
  return {static_cast<std::uint64_t>(st.st_size), (st.st_mode & 0222) == 0,
          static_cast<std::int64_t>(st.st_mtim.tv_sec), 0};
}

std::optional<std::string> LinkTarget(const std::string& path, int* err) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      if (err) *err = errno;
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      if (err) *err = 0;
      return target;
    }
    target.resize(target.size() * 4);  // it may have been cut short
  }
}

Folder::Folder(Folder&& other) noexcept
    : native_(other.native_), path_(std::move(other.path_)), listed_(other.listed_) {
  other.native_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (native_ >= 0) close(static_cast<int>(native_));
    native_ = other.native_;
    path_ = std::move(other.path_);
    listed_ = other.listed_;
    other.native_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (native_ >= 0) close(static_cast<int>(native_));
}

}  // namespace platform
