#pragma once
// Folders of the process: current folder, the executable's folder, the per-user data folder.
#include <string>
#include <string_view>

namespace platform {

/// The separator and the join rule: join(P, N) is P + "/" + N, or P + N when P ends with "/".
inline constexpr char kSeparator = '/';
std::string Join(std::string_view folder, std::string_view name);

/// The process's current folder. Throws SystemError when it cannot be read.
std::string CurrentFolder();

/// Makes `path` the current folder. Throws SystemError on failure.
void SetCurrentFolder(const std::string& path);

/// The folder that holds the running executable.
std::string ExecutableFolder();

/// Where a program keeps its files (`tree.xml`, `tree.xsl`): the executable's folder while it
/// is writable, else the per-user data folder ($XDG_DATA_HOME or ~/.local/share, then
/// `appName`), created when missing.
std::string DataFolder(std::string_view appName);

/// True when `path` names an existing file or folder (not following a final link).
bool Exists(const std::string& path);

/// The absolute, normalised form of `path` ("." and ".." resolved lexically, no trailing
/// separator except at "/"), relative paths taken from the current folder.
std::string Absolute(std::string_view path);

}  // namespace platform
