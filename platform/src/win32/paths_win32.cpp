/*
 * Answers path questions on Windows: the current and executable folders, where program data lives,
 * whether paths exist or name one file, and their absolute forms. Folder paths come back without a
 * trailing separator unless they are drive roots. DataFolder prefers the executable's own folder
 * when it is writable and outside the system's program folders, and otherwise uses a folder named
 * after the application in the roaming profile. Two paths name one file when the volume serial and
 * the file index both match.
 */
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "native_error.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform {
namespace {

// A drive root ("C:\") keeps its separator; any other folder path has none at its end.
std::string WithoutTrailingSeparator(std::string path) {
  const std::size_t last = FindLastChar(path, kSeparator);
  // The size test keeps "C:\" (three bytes) whole, while "C:\Tools\" becomes "C:\Tools".
  if (last != std::string::npos && last + 1 == path.size() && path.size() > 3) path.pop_back();
  return path;
}

// Writable means a file can be made there: the folder's access rules, not its attributes, decide
// on Windows. The probe goes through the fault seam as a file creation.
bool IsWritableFolder(const std::string& folder) {
  // The process id keeps two running copies from probing under the same name.
  const std::string probe =
      Join(folder, "~write-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp");
  // An injected failure counts as an unwritable folder, and no file is made.
  if (detail::InjectedCode(Op::CreateFile, probe) != 0) return false;
  // CREATE_NEW fails on an existing name, so a leftover file of that name reads as unwritable;
  // delete-on-close removes the probe once the handle closes.
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// A folder of the system's programs (Program Files, the Windows folder) or below one: an
// administrator may write there, but a program's files do not belong there.
bool IsSystemFolder(const std::string& folder) {
  for (const int id : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_WINDOWS}) {
    char buffer[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) continue;
    const std::string root = WithoutTrailingSeparator(buffer);
    // Only the first root.size() bytes are compared, case-blind, so the root must be a prefix of
    // the folder.
    if (root.empty() || folder.size() < root.size() ||
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder.c_str(),
                       static_cast<int>(root.size()), root.c_str(),
                       static_cast<int>(root.size())) != CSTR_EQUAL)
      continue;
    // The prefix must end at a separator or at the folder's end, so "C:\Windows" does not claim
    // "C:\WindowsApps".
    if (folder.size() == root.size() || folder[root.size()] == kSeparator) return true;
  }
  return false;
}

std::optional<std::string> RoamingDataFolder() {
  char buffer[MAX_PATH] = {};
  // CSIDL_FLAG_CREATE has the shell create the folder when it is missing.
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                       buffer) != S_OK) {
    return std::nullopt;
  }
  return std::string(buffer);
}

}  // namespace

std::string CurrentFolder() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) throw SystemError(detail::LastError(), ".");
    // When the path fits, n is its length without the terminating zero, so it is below the buffer
    // size; otherwise the loop grows the buffer and asks again.
    if (n < buffer.size()) {
      buffer.resize(n);
      return WithoutTrailingSeparator(std::move(buffer));
    }
    buffer.resize(n);  // n is the size needed, terminating zero included
  }
}

void SetCurrentFolder(const std::string& path) {
  if (!SetCurrentDirectoryA(path.c_str())) throw SystemError(detail::LastError(), path);
}

std::string ExecutableFolder() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    // A result that fills the buffer exactly means the name was cut short, so the buffer doubles
    // until the name fits.
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
  const std::size_t last = FindLastChar(buffer, kSeparator);
  if (last == std::string::npos) return {};
  // The separator is kept and then dropped unless the folder is a drive root: "C:\app.exe" gives
  // "C:\", and "C:\Tools\app.exe" gives "C:\Tools".
  return WithoutTrailingSeparator(buffer.substr(0, last + 1));
}

std::optional<std::string> DataFolder(std::string_view appName, std::string* problem) {
  const std::string exeFolder = ExecutableFolder();
  if (!exeFolder.empty() && !IsSystemFolder(exeFolder) && IsWritableFolder(exeFolder))
    return exeFolder;
  const auto roaming = RoamingDataFolder();
  if (!roaming) {
    if (problem) *problem = "the user has no application data folder (%APPDATA%)";
    return std::nullopt;
  }
  const std::string folder = Join(*roaming, appName);
  // A folder that already exists is accepted; any other failure is reported through `problem` when
  // the caller passed one.
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    if (problem) *problem = folder + ": " + SystemMessage(detail::LastError());
    return std::nullopt;
  }
  return folder;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The identity of the existing file `path` (links followed), when it can be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const BOOL known = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return known != FALSE;
}

}  // namespace

bool NamesStream(const std::string& path, int fd) {
  BY_HANDLE_FILE_INFORMATION named{}, open{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // The path names the descriptor's file only when both resolve to the same volume and file index;
  // false when either side cannot be queried.
  return FileIdentity(path, named) && GetFileInformationByHandle(handle, &open) &&
         named.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
         named.nFileIndexHigh == open.nFileIndexHigh && named.nFileIndexLow == open.nFileIndexLow;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  const bool firstExists = FileIdentity(a, first), secondExists = FileIdentity(b, second);
  // An existing file and a missing one are never the same file.
  if (firstExists != secondExists) return false;
  if (firstExists)
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  // When neither file exists, the absolute paths are compared case-blind instead.
  const std::string x = Absolute(a), y = Absolute(b);
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, x.c_str(), static_cast<int>(x.size()),
                        y.c_str(), static_cast<int>(y.size())) == CSTR_EQUAL;
}

std::string Absolute(std::string_view path) {
  // An empty path stands for the current folder.
  const std::string input(path.empty() ? std::string_view(".") : path);
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameA(input.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // On failure the input comes back unchanged.
    if (n == 0) return input;
    if (n < buffer.size()) {
      buffer.resize(n);
      return WithoutTrailingSeparator(std::move(buffer));
    }
    buffer.resize(n);
  }
}

}  // namespace platform
