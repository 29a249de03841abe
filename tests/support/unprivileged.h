#pragma once
// Tests run as root, and root passes every permission check. These run a piece of a test in a
// child process as the unprivileged user "nobody", give such a user a copy of a program it can
// reach, and set up the kernel's rules for links in shared folders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

/// True when the process may switch to "nobody" (it runs as root).
bool CanDropPrivileges();

/// Runs `body` in a forked child as nobody:nogroup and returns its exit status (the value
/// `body` returns, or 99 when the switch itself failed).
int RunUnprivileged(const std::function<int()>& body);

/// Runs `body` again and again in a forked child as nobody:nogroup, from construction until
/// the object is destroyed (the child is then killed). For races against the code under test.
class RacingUser {
 public:
  explicit RacingUser(const std::function<void()>& body);
  ~RacingUser();
  RacingUser(const RacingUser&) = delete;
  RacingUser& operator=(const RacingUser&) = delete;
  /// False when the child could not be started.
  bool running() const { return pid_ > 0; }

 private:
  int pid_ = -1;
};

/// The two ends of the race below, held still: in a folder of mode 1777 under `root`, nobody's
/// own file `file` and nobody's link `link` to `secret`, a file of root's that only root may
/// read. `ready` is false when they could not be made.
struct StickyEnds {
  std::string file, link, secret;
  bool ready = false;
};
StickyEnds MakeStickyEnds(const std::string& root);

/// A race for the programs' outputs: in a folder of mode 1777 under `root` (a folder of root's
/// that every user may enter), nobody keeps swapping the name target(), by rename(), between
/// a file of its own and a link to a file of root's that only root may read, for as long as the
/// object lives. The kernel lets root follow that link only when fs.protected_symlinks is off.
class SwappedLink {
 public:
  explicit SwappedLink(const std::string& root);
  ~SwappedLink();
  SwappedLink(const SwappedLink&) = delete;
  SwappedLink& operator=(const SwappedLink&) = delete;
  /// False when the race could not be set up.
  bool running() const { return racer_ && racer_->running(); }
  const std::string& target() const { return target_; }
  /// After a run: a target that became root's (nobody may not rename over it in the sticky
  /// folder) is taken away, so the swapping goes on.
  void Rearm() const;
  /// Stops the race; then "" when root's file is as it was and the folder holds nothing but
  /// the swapped names, else what differs.
  std::string Stop();

 private:
  std::string folder_, secret_, target_;
  unsigned long inode_ = 0;
  std::unique_ptr<RacingUser> racer_;
};

/// Copies of `programs` (mode 0755, under their own names) in a fresh folder of root's under
/// /tmp that every user may enter but not write: the checkout, and so the built programs, may
/// sit in a home folder of mode 0700 that another user cannot reach. The folder goes again with
/// the object.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::vector<std::string>& programs);
  ~ReachableCopy();
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  /// The copy of the first program; empty when the copies could not be made.
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};

/// Makes sure the kernel follows a link in a sticky folder that others may write only for the
/// link's owner or the folder's (fs.protected_symlinks = 1, Debian's default). Turns the setting
/// on when it is off and the process may, and leaves it on: turning it off again would pull it
/// from under a test that runs at the same time. Returns false, with `why`, when it stays off.
bool ProtectedSymlinks(std::string& why);

}  // namespace testing_support
