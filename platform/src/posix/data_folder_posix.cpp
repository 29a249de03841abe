// Where the program keeps its files: the executable's folder while it is the user's own and
// writable, else a private folder below the user's data home; either passes PinnedFolder's test.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/pinned_folder.h"

namespace platform {
namespace {

void Say(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
}

// $HOME when it is an absolute path, else the home folder the password database gives.
std::optional<std::string> HomeFolder(std::string* problem) {
  // The superuser takes a HOME only of its own: one another user owns (as `sudo -E` or `su`
  // without `-` leave it) is that user's to rearrange under the superuser's feet.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    struct stat st {};
    if (geteuid() != 0 || (stat(home, &st) == 0 && st.st_uid == 0)) return std::string(home);
  }
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int err = 0;
  while ((err = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found && entry.pw_dir && entry.pw_dir[0] == '/') return std::string(entry.pw_dir);
  Say(problem, "no home folder: HOME is unset or relative and the user " +
                   std::to_string(geteuid()) + " has no home in the password database");
  return std::nullopt;
}

// Creates the missing folders of `path`, each private to the user. Returns 0 or the errno of
// the first that could not be made, with `failed` naming it.
int MakeFolders(const std::string& path, std::string& failed) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      failed = path.substr(0, pos);
      if (mkdir(failed.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
  }
  return 0;
}

// True for a folder of the system's own programs and libraries (/usr/bin, /usr/local/bin,
// /opt/..., ...): the superuser may write there, but a program's files do not belong there.
bool IsSystemFolder(const std::string& folder) {
  for (const std::string_view root : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                      "/usr", "/opt", "/etc", "/boot", "/snap"}) {
    if (folder.starts_with(root) && (folder.size() == root.size() || folder[root.size()] == '/'))
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> DataFolder(std::string_view appName, std::string* problem) {
  // The executable's folder passes the same test as any other: the user's own, written by no
  // one else (and writable: the superuser's test of access() always passes).
  const std::string exeFolder = ExecutableFolder();
  if (!exeFolder.empty() && !IsSystemFolder(exeFolder) && PinnedFolder::Open(exeFolder) &&
      access(exeFolder.c_str(), W_OK) == 0)
    return exeFolder;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const auto home = HomeFolder(problem);
    if (!home) return std::nullopt;
    base = Join(*home, ".local/share");
  }
  const std::string folder = Join(base, appName);
  std::string failed;
  if (const int err = MakeFolders(folder, failed); err != 0) {
    Say(problem, folder + ": " +
                     (failed == folder ? std::string() : "cannot create " + failed + ": ") +
                     SystemMessage(err));
    return std::nullopt;
  }
  if (!PinnedFolder::Open(folder, problem)) return std::nullopt;
  return folder;
}

}  // namespace platform
