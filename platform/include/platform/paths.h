#pragma once
// Folders of the process: current folder, the executable's folder, the per-user data folder.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The separator: "/" on POSIX, "\\" on Windows.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

/// The join rule: join(P, N) is P + separator + N, or P + N when P already ends with a
/// separator character (on Windows a trail byte of the separator's value does not count).
std::string Join(std::string_view folder, std::string_view name);
/// As Join, into `out` (its memory used again).
void JoinInto(std::string& out, std::string_view folder, std::string_view name);

/// The process's current folder, with no trailing separator except at a root ("/", "C:\\").
/// Throws SystemError when it cannot be read.
std::string CurrentFolder();

/// Makes `path` the current folder. Throws SystemError on failure.
void SetCurrentFolder(const std::string& path);

/// The folder that holds the running executable; empty when the system does not say (Linux
/// without /proc). Never the current folder, which anyone may have chosen.
std::string ExecutableFolder();

/// Where a program keeps its files (`tree.xml`, `tree.xsl`): the executable's folder while it
/// is writable and safe, else the per-user data folder, `appName` below $XDG_DATA_HOME (when it
/// is an absolute path) or below ~/.local/share on POSIX, below %APPDATA% on Windows. On POSIX
/// the home folder comes from $HOME, or from the password database when $HOME is unset or not
/// absolute; missing folders are created with mode 0700. On POSIX a folder is used only when it
/// is owned by the user and no one else may write to it, the executable's folder included, and
/// a folder of the system's programs (/usr/bin, /usr/local/bin, /opt/...; on Windows the program
/// files and system folders) never is, whoever may write it. Never a shared folder such as /tmp:
/// when no folder can be had, returns nothing and, with `problem`, says why: the path concerned
/// and the reason ("/nonexistent/.local/share/Ramivue: Permission denied").
std::optional<std::string> DataFolder(std::string_view appName, std::string* problem = nullptr);

/// True when `path` names an existing file or folder (not following a final link).
bool Exists(const std::string& path);

/// True when writing to `a` and writing to `b` would write the same file: both name one
/// existing file (links followed), or both name the same missing file in the same folder, a
/// link to nothing standing for the file it names. Spellings ("./x", "d/../x"), links and, on
/// Windows, case are seen through.
bool SameFile(const std::string& a, const std::string& b);

/// True when `path` names the very file, device or pipe that the open descriptor `fd` writes to
/// (links followed): /dev/stdout and /dev/fd/1 for standard output, or the file it was sent to.
bool NamesStream(const std::string& path, int fd);

/// The absolute, normalised form of `path` ("." and ".." resolved lexically, no trailing
/// separator except at a root: "/", or a drive root such as "C:\\" on Windows), relative paths
/// taken from the current folder.
std::string Absolute(std::string_view path);

}  // namespace platform
