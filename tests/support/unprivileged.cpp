/*
 * Forks children that switch to nobody:nogroup, so tests running as root meet the permission
 * checks root otherwise passes. Built on that are a one-shot run that returns an exit code, a
 * child that loops a body until it is killed, still and racing setups in a sticky folder, program
 * copies in a folder every user can reach, and a check of the kernel's protected_symlinks setting.
 * SwappedLink owns a RacingUser, and Stop kills that child before it judges the results.
 */
#include "tests/support/unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testing_support {
namespace {

// Becomes nobody:nogroup in a forked child; false when that fails.
bool BecomeNobody() {
  const passwd* pw = getpwnam("nobody");
  // setgroups drops the supplementary groups and setgid comes before setuid, since once the
  // process is nobody it may no longer change its groups.
  return pw && setgroups(0, nullptr) == 0 && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0;
}

}  // namespace

bool CanDropPrivileges() { return geteuid() == 0 && getpwnam("nobody") != nullptr; }

int RunUnprivileged(const std::function<int()>& body) {
  // 99 is also what the child returns when the switch fails, so callers see one "could not become
  // nobody" code.
  if (!getpwnam("nobody")) return 99;
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
    if (!BecomeNobody()) _exit(99);
    _exit(body());
  }
  int status = 0;
  // 98 stands for a failed fork, a failed wait or a child ended by a signal, apart from 99 and
  // from body's own codes.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
  return WEXITSTATUS(status);
}

RacingUser::RacingUser(const std::function<void()>& body) {
  if (!getpwnam("nobody")) return;
  pid_ = fork();
  if (pid_ == 0) {
    if (!BecomeNobody()) _exit(99);
    // The loop never returns; only the destructor's SIGKILL ends this child.
    for (;;) body();
  }
}

RacingUser::~RacingUser() {
  // pid_ stays -1 when nobody is missing and is negative when fork failed; no child exists then.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the killed child so it does not remain a zombie.
  waitpid(pid_, nullptr, 0);
}

StickyEnds MakeStickyEnds(const std::string& root) {
  const std::string folder = root + "/still";
  StickyEnds ends{folder + "/file", folder + "/link", root + "/still-secret"};
  // Mode 01777 is the sticky bit plus write for all: anyone may create entries, but only an
  // entry's owner or the folder's may remove or rename it. Root is opened to 0755 so nobody can
  // reach the folder.
  if (chmod(root.c_str(), 0755) != 0 || mkdir(folder.c_str(), 0777) != 0 ||
      chmod(folder.c_str(), 01777) != 0)
    return ends;
  const int fd = open(ends.secret.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return ends;
  const bool written = write(fd, "root's own", 10) == 10;
  close(fd);
  // The file and the link are made in the child, so nobody owns them, not root.
  ends.ready = written && RunUnprivileged([&] {
                            const int made = open(ends.file.c_str(),
                                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                            if (made < 0) return 1;
                            close(made);
                            return symlink(ends.secret.c_str(), ends.link.c_str()) == 0 ? 0 : 1;
                          }) == 0;
  return ends;
}

SwappedLink::SwappedLink(const std::string& root)
    : folder_(root + "/sticky"), secret_(root + "/secret"), target_(folder_ + "/target") {
  struct stat st {};
  if (chmod(root.c_str(), 0755) != 0 || mkdir(folder_.c_str(), 0777) != 0 ||
      chmod(folder_.c_str(), 01777) != 0)
    return;
  const int fd = open(secret_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = write(fd, "root's own", 10) == 10;
  close(fd);
  if (!written || stat(secret_.c_str(), &st) != 0) return;
  // The inode is kept so Stop can tell a replaced secret from one that was only rewritten.
  inode_ = st.st_ino;
  const std::string file = folder_ + "/f", link = folder_ + "/l";
  // target_ begins as nobody's link to the secret, so the name exists before the racing starts.
  if (RunUnprivileged([&] { return symlink(secret_.c_str(), target_.c_str()) == 0 ? 0 : 1; }) != 0)
    return;
  // Each pass creates nobody's file f and renames it over target, then makes link l to the secret
  // and renames it over target, so target keeps alternating between a plain file and a link.
  racer_ = std::make_unique<RacingUser>([=, this] {
    const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (made >= 0) close(made);
    rename(file.c_str(), target_.c_str());
    symlink(secret_.c_str(), link.c_str());
    rename(link.c_str(), target_.c_str());
  });
}

SwappedLink::~SwappedLink() = default;

void SwappedLink::Rearm() const {
  struct stat st {};
  // lstat, not stat, so a link is judged by its own owner rather than its target's.
  if (lstat(target_.c_str(), &st) == 0 && st.st_uid == 0) unlink(target_.c_str());
}

std::string SwappedLink::Stop() {
  // Killing the racer first holds the folder and the secret still while they are checked.
  racer_.reset();
  std::string damage;
  struct stat st {};
  char content[64] = {};
  const int fd = open(secret_.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = fd >= 0 ? read(fd, content, sizeof content - 1) : -1;
  if (fd >= 0) close(fd);
  if (stat(secret_.c_str(), &st) != 0 || st.st_ino != inode_)
    damage += "root's file was replaced; ";
  // content is zero-filled and at most 63 bytes are read, so it stays terminated; anything but
  // exactly those ten bytes counts as written.
  if (n != 10 || std::string(content) != "root's own") damage += "root's file was written; ";
  std::error_code failed;
  // Names other than target, f and l count as left behind; a folder that cannot be listed leaves
  // failed set and adds nothing.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, failed)) {
    const std::string name = entry.path().filename().string();
    if (name != "target" && name != "f" && name != "l") damage += "left behind: " + name + "; ";
  }
  return damage;
}

ReachableCopy::ReachableCopy(const std::vector<std::string>& programs) {
  char folderTemplate[] = "/tmp/reachable-XXXXXX";
  // mkdtemp replaces XXXXXX with a unique suffix and creates the folder with mode 0700, which the
  // chmod below opens to every user.
  if (!mkdtemp(folderTemplate)) return;
  folder_ = folderTemplate;
  if (chmod(folder_.c_str(), 0755) != 0) return;
  std::string first;
  for (const auto& program : programs) {
    const std::string copy = folder_ + "/" + std::filesystem::path(program).filename().string();
    std::error_code failed;
    std::filesystem::copy_file(program, copy, failed);
    // Any failure leaves path_ empty, though some copies may exist; the destructor still removes
    // the whole folder.
    if (failed || chmod(copy.c_str(), 0755) != 0) return;
    if (first.empty()) first = copy;
  }
  path_ = first;
}

ReachableCopy::~ReachableCopy() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool ProtectedSymlinks(std::string& why) {
  const char* setting = "/proc/sys/fs/protected_symlinks";
  char value = 0;
  const int in = open(setting, O_RDONLY | O_CLOEXEC);
  // Only the first character is read and compared; the value is on when it is '1'.
  if (in < 0 || read(in, &value, 1) != 1) {
    why = std::string("cannot read ") + setting;
    if (in >= 0) close(in);
    return false;
  }
  close(in);
  if (value == '1') return true;
  const int out = open(setting, O_WRONLY | O_CLOEXEC);
  const bool set = out >= 0 && write(out, "1", 1) == 1;
  if (out >= 0) close(out);
  if (!set) why = std::string(setting) + " is off and this process may not turn it on";
  return set;
}

}  // namespace testing_support
