// The file writer's primitives on POSIX. A twin is an O_TMPFILE file in the target's folder,
// linked under a hidden name and renamed over the target only when complete; where the file
// system has no unnamed files, a hidden name that lives as long as the twin.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "cleanup.h"
#include "file_backend.h"
#include "platform/fault.h"

namespace platform::detail {

struct Output {
  int fd = -1;
  bool ownsFd = true;
  bool inPlace = false;
  int folder = -1;             // the target's folder
  std::string folderPath;      // its path, for the names an interrupt removes
  std::string name;            // the target's name in it
  std::string twinName;        // the twin's hidden name; empty while the twin has none
  int twinKey = -1;            // the twin's entry among the interrupt's removals
  bool createdTarget = false;  // the empty target made ahead of its content
  struct stat created {};
  int targetKey = -1;
};

namespace {

constexpr int kNameAttempts = 100;

std::string HiddenName(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
  return "." + name + suffix;
}

std::string InFolder(const Output& out, const std::string& name) {
  return out.folderPath == "/" ? "/" + name : out.folderPath + "/" + name;
}

// Splits `target` into its folder and its last name.
int SplitTarget(const std::string& target, Output& out) {
  const std::size_t slash = target.rfind('/');
  out.folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  out.name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (out.name.empty()) return EISDIR;
  out.folder = open(out.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder the user may write but not read still takes files by name.
  if (out.folder < 0 && errno == EACCES)
    out.folder = open(out.folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return out.folder < 0 ? errno : 0;
}

// Creates the missing target empty, so that a listing of its folder shows its name.
int CreateTarget(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  const int fd =
      openat(out.folder, out.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  fstat(fd, &out.created);
  close(fd);
  out.createdTarget = true;
  out.targetKey = AddRemoval(InFolder(out, out.name), false);
  return 0;
}

// A named twin, for file systems without unnamed files.
int CreateNamedTwin(Output& out, mode_t mode) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string twin = HiddenName(out.name);
    out.fd = openat(out.folder, twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out.fd >= 0) {
      out.twinKey = AddRemoval(InFolder(out, twin), false);
      out.twinName = std::move(twin);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The earlier file's owner, group and permission bits go to the twin. Root may give any owner;
// others keep theirs and may still give a group they belong to.
void KeepAttributes(const Output& out, const struct stat& earlier) {
  struct stat twin {};
  if (fstat(out.fd, &twin) == 0 &&
      (twin.st_uid != earlier.st_uid || twin.st_gid != earlier.st_gid)) {
    if (fchown(out.fd, earlier.st_uid, earlier.st_gid) != 0)
      (void)!fchown(out.fd, static_cast<uid_t>(-1), earlier.st_gid);
  }
  fchmod(out.fd, earlier.st_mode & 07777);
}

int CreateTwin(const std::string& path, Output& out) {
  struct stat earlier {};
  const bool replacing = fstatat(out.folder, out.name.c_str(), &earlier, 0) == 0 &&
                         S_ISREG(earlier.st_mode) && !out.createdTarget;
  // A new file gets the usual mode (0666 less the umask); a replacing twin starts private and
  // takes the earlier file's mode, so it is never more open than the file it replaces.
  const mode_t mode = replacing ? 0600 : 0666;
  // A file the process may not write is not replaced behind its back either.
  if (replacing && faccessat(out.folder, out.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  int err = InjectedFault(Op::UnnamedTwin, path);
  if (err == 0) {
    out.fd = openat(out.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out.fd < 0) err = errno;
  }
  if (out.fd < 0) err = CreateNamedTwin(out, mode);
  if (err != 0) return err;
  if (replacing) KeepAttributes(out, earlier);
  return 0;
}

// Links the unnamed twin under a hidden name, ready to be renamed.
int LinkTwin(Output& out) {
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", out.fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string twin = HiddenName(out.name);
    int rc = linkat(AT_FDCWD, proc, out.folder, twin.c_str(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno == ENOENT)
      rc = linkat(out.fd, "", out.folder, twin.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      out.twinKey = AddRemoval(InFolder(out, twin), false);
      out.twinName = std::move(twin);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

int OpenOutput(const std::string& path, bool createAtOnce, OutputPtr& result) {
  OutputPtr out(new Output);
  std::string target = path;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      out->inPlace = true;
      out->fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (out->fd < 0) return errno;
      result = std::move(out);
      return 0;
    }
    // A link to a regular file: the file it names is replaced, and the link stays.
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (!realpath(path.c_str(), resolved)) return errno;
      target = resolved;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  if (int err = SplitTarget(target, *out)) return err;
  if (createAtOnce) {
    if (int err = CreateTarget(*out)) return err;
  }
  if (int err = CreateTwin(path, *out)) return err;
  result = std::move(out);
  return 0;
}

OutputPtr StreamOutput(int fd) {
  OutputPtr out(new Output);
  out->fd = fd;
  out->ownsFd = false;
  out->inPlace = true;
  return out;
}

int WriteAll(Output& out, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(out.fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int Finish(Output& out) {
  if (out.inPlace) return 0;
  return fsync(out.fd) == 0 ? 0 : errno;
}

int Place(Output& out) {
  if (out.inPlace) return 0;
  if (out.twinName.empty()) {
    if (int err = LinkTwin(out)) return err;
  }
  if (renameat(out.folder, out.twinName.c_str(), out.folder, out.name.c_str()) != 0) return errno;
  // The twin's name and the created target are the output now.
  DropRemoval(out.twinKey);
  DropRemoval(out.targetKey);
  out.twinName.clear();
  out.twinKey = out.targetKey = -1;
  out.createdTarget = false;
  fsync(out.folder);  // the rename itself on the disk; a folder opened by path only refuses
  return 0;
}

void Release(Output* out) {
  if (out->ownsFd && out->fd >= 0) close(out->fd);
  if (out->folder >= 0) {
    const std::lock_guard<std::mutex> guard(CleanupLock());
    if (!out->twinName.empty()) unlinkat(out->folder, out->twinName.c_str(), 0);
    struct stat now {};
    // Only the empty file made here goes, not one that another writer has put there since.
    if (out->createdTarget &&
        fstatat(out->folder, out->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == out->created.st_dev && now.st_ino == out->created.st_ino && now.st_size == 0)
      unlinkat(out->folder, out->name.c_str(), 0);
    DropRemoval(out->twinKey);
    DropRemoval(out->targetKey);
    close(out->folder);
  }
  delete out;
}

int Injected(Op op, std::string_view path) { return InjectedFault(op, path); }

int ClosedError() { return EBADF; }

void RemovePath(const std::string& path, bool folder) {
  std::error_code ignored;
  if (folder) {
    std::filesystem::remove_all(path, ignored);
  } else {
    unlink(path.c_str());
  }
}

}  // namespace platform::detail
