// The file writer's primitives on POSIX. A twin is an O_TMPFILE file in the target's folder,
// linked under a hidden name and renamed over the target only when complete; where the file
// system has no unnamed files, a hidden name that lives as long as the twin.
//
// Links are followed only by the kernel, with its rules (fs.protected_symlinks): the target is
// opened, and the file to replace is the one that open gave, found again in its folder by the
// kernel's own name for it and checked to be that very file. The twin then takes the place of
// that file only: it is exchanged with it and the exchange is undone when something else stood
// there by then. A link to nothing is followed by the kernel too: it creates the file the link
// names, which shows the folder and name to write; an output that shows only at its commit
// takes that empty file away again at once and takes the free name at the commit.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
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
  int folder = -1;       // the folder of the file to replace or to create
  std::string name;      // that file's name in it
  std::string twinName;  // the twin's hidden name; empty while the twin has none
  int twinKey = -1;      // the twin's entry among the interrupt's removals
  // The file found at `name` when the output was opened, which alone the twin may replace;
  // none: the name was free, and the twin takes it only while it still is.
  bool expectFile = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool createdTarget = false;  // that file was made here, empty, ahead of its content
  int targetKey = -1;
};

namespace {

constexpr int kNameAttempts = 100;
// Opening starts again when the name turns out to have changed between two of its steps.
constexpr int kOpenAttempts = 20;
constexpr int kChanged = -1;

std::string HiddenName(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
  return "." + name + suffix;
}

bool SameFile(const struct stat& a, dev_t dev, ino_t ino) {
  return a.st_dev == dev && a.st_ino == ino;
}

// The entry `name` of `folder` itself (a link is not followed) is the file dev:ino.
bool HoldsFile(int folder, const std::string& name, dev_t dev, ino_t ino) {
  struct stat st {};
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         SameFile(st, dev, ino);
}

// Removes `name` from `folder` only while it is the empty file dev:ino made by this process.
bool RemoveIfStillMadeHere(int folder, const std::string& name, dev_t dev, ino_t ino) {
  struct stat st {};
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         SameFile(st, dev, ino) && st.st_size == 0 && unlinkat(folder, name.c_str(), 0) == 0;
}

int OpenFolder(const std::string& path) {
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder the user may write but not read still takes files by name.
  if (folder < 0 && errno == EACCES) folder = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return folder;
}

// Splits `target` into its folder, opened, and its last name.
int SplitTarget(const std::string& target, Output& out) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  out.name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (out.name.empty() || out.name == "." || out.name == "..") return EISDIR;
  if (out.folder >= 0) close(out.folder);
  out.folder = OpenFolder(folder);
  return out.folder < 0 ? errno : 0;
}

// The file open as `fd` was reached through a link: its folder and name become those the
// kernel gives for it, once they are checked to hold that very file.
int FollowToFile(int fd, const struct stat& file, Output& out) {
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  std::string where(PATH_MAX, '\0');
  const ssize_t n = readlink(proc, where.data(), where.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= where.size()) return n < 0 ? errno : ENAMETOOLONG;
  where.resize(static_cast<std::size_t>(n));
  if (where.front() != '/') return kChanged;  // gone since, or out of this process's view
  if (int err = SplitTarget(where, out)) return err;
  return HoldsFile(out.folder, out.name, file.st_dev, file.st_ino) ? 0 : kChanged;
}

// The file `st` is the target, made by this run: should the run end before the output is
// placed, it is removed while it is still the empty file made here.
void NoteCreatedTarget(Output& out, const struct stat& st) {
  out.expectFile = out.createdTarget = true;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.targetKey = AddRemoval([folder = out.folder, name = out.name, dev = out.dev, ino = out.ino] {
    RemoveIfStillMadeHere(folder, name, dev, ino);
  });
}

// Creates the missing target empty, so that a listing of its folder shows its name.
int CreateTarget(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  const int fd =
      openat(out.folder, out.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? kChanged : errno;
  struct stat st {};
  fstat(fd, &st);
  close(fd);
  NoteCreatedTarget(out, st);
  return 0;
}

// `name` is a link to nothing: the kernel follows it and creates the file it names, as a
// shell's redirection does; the link stays. That file is then the target, made here.
int CreateThroughLink(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  // Not blocking: should a FIFO stand there by now, the open fails instead of waiting.
  const int fd = openat(out.folder, out.name.c_str(),
                        O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENXIO ? kChanged : errno;
  struct stat st {};
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && (!S_ISREG(st.st_mode) || st.st_size != 0)) err = kChanged;
  if (err == 0) err = FollowToFile(fd, st, out);
  close(fd);
  if (err != 0) return err;
  NoteCreatedTarget(out, st);
  return 0;
}

// The file made through a link only showed where the link leads; an output that shows at its
// commit takes it away again and takes that free name then.
int UnmakeTarget(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  const bool removed = RemoveIfStillMadeHere(out.folder, out.name, out.dev, out.ino);
  DropRemoval(out.targetKey);
  out.targetKey = -1;
  out.expectFile = out.createdTarget = false;
  return removed ? 0 : kChanged;
}

// A named twin, for file systems without unnamed files.
int CreateNamedTwin(Output& out, mode_t mode) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string twin = HiddenName(out.name);
    out.fd = openat(out.folder, twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out.fd >= 0) {
      out.twinKey = AddRemoval([folder = out.folder, twin] { unlinkat(folder, twin.c_str(), 0); });
      out.twinName = std::move(twin);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The earlier file's owner, group and permission bits go to the twin. Root may give any owner;
// others keep theirs and may still give a group they belong to. The set-user-ID and
// set-group-ID bits never come along: the new content is not what they were set for.
void KeepAttributes(const Output& out, const struct stat& earlier) {
  struct stat twin {};
  if (fstat(out.fd, &twin) == 0 &&
      (twin.st_uid != earlier.st_uid || twin.st_gid != earlier.st_gid)) {
    if (fchown(out.fd, earlier.st_uid, earlier.st_gid) != 0)
      (void)!fchown(out.fd, static_cast<uid_t>(-1), earlier.st_gid);
  }
  fchmod(out.fd, earlier.st_mode & 01777);
}

int CreateTwin(const std::string& path, Output& out, const struct stat* earlier) {
  // A new file gets the usual mode (0666 less the umask); a replacing twin starts private and
  // takes the earlier file's mode, so it is never more open than the file it replaces.
  const mode_t mode = earlier ? 0600 : 0666;
  int err = InjectedFault(Op::UnnamedTwin, path);
  if (err == 0) {
    out.fd = openat(out.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out.fd < 0) err = errno;
  }
  if (out.fd < 0) err = CreateNamedTwin(out, mode);
  if (err != 0) return err;
  if (earlier) KeepAttributes(out, *earlier);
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
      out.twinKey = AddRemoval([folder = out.folder, twin] { unlinkat(folder, twin.c_str(), 0); });
      out.twinName = std::move(twin);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// An existing file that is not a regular one, written in place: opened again by the kernel and
// checked to be the same file.
int OpenInPlace(Output& out, const struct stat& found) {
  out.inPlace = true;
  out.fd = openat(out.folder, out.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out.fd < 0) return errno;
  struct stat st {};
  if (fstat(out.fd, &st) != 0) return errno;
  if (!SameFile(st, found.st_dev, found.st_ino)) {
    close(out.fd);
    out.fd = -1;
    out.inPlace = false;
    return kChanged;
  }
  return 0;
}

// One attempt at opening `path`, or `name` in the folder `pinned` when that is open; kChanged
// when its name changed under the attempt.
int TryOpen(const std::string& path, bool createAtOnce, Output& out, int pinned = -1,
            const std::string& name = {}) {
  if (pinned >= 0) {
    out.folder = fcntl(pinned, F_DUPFD_CLOEXEC, 0);
    if (out.folder < 0) return errno;
    out.name = name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      return EISDIR;
  } else if (int err = SplitTarget(path, out)) {
    return err;
  }
  // O_PATH follows a final link as any open does, so the kernel's link rules apply.
  const int found = openat(out.folder, out.name.c_str(), O_PATH | O_CLOEXEC);
  if (found < 0) {
    if (errno != ENOENT) return errno;
    struct stat entry {};
    if (fstatat(out.folder, out.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISLNK(entry.st_mode)) return kChanged;
      if (int err = CreateThroughLink(out)) return err;
      if (!createAtOnce) {
        if (int err = UnmakeTarget(out)) return err;
      }
      return CreateTwin(path, out, nullptr);
    }
    if (createAtOnce) {
      if (int err = CreateTarget(out)) return err;
    }
    return CreateTwin(path, out, nullptr);
  }
  struct stat file {};
  int err = fstat(found, &file) == 0 ? 0 : errno;
  if (err == 0 && !S_ISREG(file.st_mode)) {
    close(found);
    return OpenInPlace(out, file);
  }
  // A regular file: replaced where it lies, which is through a link when `name` is one.
  if (err == 0 && !HoldsFile(out.folder, out.name, file.st_dev, file.st_ino))
    err = FollowToFile(found, file, out);
  close(found);
  if (err != 0) return err;
  out.expectFile = true;
  out.dev = file.st_dev;
  out.ino = file.st_ino;
  // A file the process may not write is not replaced behind its back either.
  if (faccessat(out.folder, out.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return CreateTwin(path, out, &file);
}

// Gives the free name to the twin, while it is still free.
int TakeFreeName(Output& out) {
  const char* twin = out.twinName.c_str();
  const char* name = out.name.c_str();
  if (renameat2(out.folder, twin, out.folder, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat st {};
  if (fstatat(out.folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(out.folder, twin, out.folder, name) == 0 ? 0 : errno;
}

// Puts the twin in the place of the file it replaces, and only of that file.
int Exchange(Output& out) {
  const char* twin = out.twinName.c_str();
  const char* name = out.name.c_str();
  if (renameat2(out.folder, twin, out.folder, name, RENAME_EXCHANGE) != 0) {
    // The file found at the open is gone (another run took back the empty file it had made):
    // the name is free, and is taken while it still is.
    if (errno == ENOENT) return TakeFreeName(out);
    if (errno != EINVAL) return errno;
    // A file system that cannot exchange: the check and the rename are as close as can be.
    if (!HoldsFile(out.folder, out.name, out.dev, out.ino)) return EAGAIN;
    return renameat(out.folder, twin, out.folder, name) == 0 ? 0 : errno;
  }
  if (HoldsFile(out.folder, out.twinName, out.dev, out.ino)) {
    unlinkat(out.folder, twin, 0);  // the replaced file, now under the twin's name
    return 0;
  }
  // Another file had taken the name meanwhile: it gets its place back and stays.
  if (renameat2(out.folder, twin, out.folder, name, RENAME_EXCHANGE) != 0) {
    DropRemoval(out.twinKey);
    out.twinKey = -1;
    out.twinName.clear();
  }
  return EAGAIN;
}

}  // namespace

int OpenOutput(const std::string& path, bool createAtOnce, OutputPtr& result) {
  return OpenOutputIn(-1, {}, path, createAtOnce, result);
}

int OpenOutputIn(int folder, const std::string& name, const std::string& path, bool createAtOnce,
                 OutputPtr& result) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    OutputPtr out(new Output);
    const int err = TryOpen(path, createAtOnce, *out, folder, name);
    if (err == 0) {
      result = std::move(out);
      return 0;
    }
    if (err != kChanged) return err;
  }
  return EAGAIN;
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

int WriteAllSpans(Output& out, const std::string_view* spans, std::size_t count) {
  constexpr std::size_t kMostVectors = 1024;  // IOV_MAX on Linux and the BSDs
  iovec vectors[kMostVectors];
  std::size_t next = 0;  // the first span not yet in `vectors`
  std::size_t skip = 0;  // bytes of it already written
  while (next < count) {
    std::size_t n = 0;
    for (std::size_t i = next; i < count && n < kMostVectors; ++i, ++n) {
      const std::size_t from = i == next ? skip : 0;
      vectors[n].iov_base = const_cast<char*>(spans[i].data() + from);
      vectors[n].iov_len = spans[i].size() - from;
    }
    ssize_t written = writev(out.fd, vectors, static_cast<int>(n));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    // Past the spans written whole, into the one written in part.
    auto left = static_cast<std::size_t>(written);
    while (next < count && left >= spans[next].size() - skip) {
      left -= spans[next].size() - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
  return 0;
}

int Finish(Output& out) {
  if (out.inPlace) return 0;
  return fsync(out.fd) == 0 ? 0 : errno;
}

int KeepAs(Output& out, const std::string& name) {
  if (out.inPlace) return 0;
  const std::lock_guard<std::mutex> guard(CleanupLock());
  if (out.twinName.empty()) {
    if (int err = LinkTwin(out)) return err;
  }
  // A second name for the same file, under a hidden name first, then renamed over the keeper.
  const std::string spare = HiddenName(name);
  if (linkat(out.folder, out.twinName.c_str(), out.folder, spare.c_str(), 0) != 0) return errno;
  if (renameat(out.folder, spare.c_str(), out.folder, name.c_str()) != 0) {
    const int err = errno;
    unlinkat(out.folder, spare.c_str(), 0);
    return err;
  }
  return 0;
}

int Place(Output& out) {
  if (out.inPlace) return 0;
  if (out.twinName.empty()) {
    if (int err = LinkTwin(out)) return err;
  }
  if (int err = out.expectFile ? Exchange(out) : TakeFreeName(out)) return err;
  // The twin's name and the created target are the output now.
  DropRemoval(out.twinKey);
  DropRemoval(out.targetKey);
  out.twinName.clear();
  out.twinKey = out.targetKey = -1;
  out.createdTarget = false;
  // Puts the rename itself on the disk. Unchecked: a folder the user may write but not read is
  // open by O_PATH alone (OpenFolder), and fsync refuses such a descriptor; the file is placed.
  fsync(out.folder);
  return 0;
}

void Release(Output* out) {
  if (out->ownsFd && out->fd >= 0) close(out->fd);
  if (out->folder >= 0) {
    const std::lock_guard<std::mutex> guard(CleanupLock());
    if (!out->twinName.empty()) unlinkat(out->folder, out->twinName.c_str(), 0);
    // Only the empty file made here goes, not one that another writer has put there since.
    if (out->createdTarget) RemoveIfStillMadeHere(out->folder, out->name, out->dev, out->ino);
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
