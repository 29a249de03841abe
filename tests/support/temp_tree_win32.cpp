// The fixture tree on Windows: paths with backslashes, made with the narrow (ANSI) calls, so
// names in the ANSI code page reach the disk exactly as the programs will see them.
#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <stdexcept>

#include "tests/support/temp_tree.h"

namespace testing_support {
namespace {

void Check(bool ok, const std::string& what) {
  if (!ok)
    throw std::runtime_error("fixture: " + what + " (error " + std::to_string(GetLastError()) +
                             ")");
}

// Every folder along `path` up to its last backslash; the system's own stepping keeps a trail
// byte of value 0x5C inside its character.
void MakeParents(const std::string& path) {
  for (const char* p = path.c_str(); *p; p = CharNextA(p)) {
    if (*p == '\\' && p - path.c_str() > 2) {
      CreateDirectoryA(path.substr(0, static_cast<std::size_t>(p - path.c_str())).c_str(), nullptr);
    }
  }
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only and hidden go too
      const DWORD a = data.dwFileAttributes;
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryA(path.c_str());  // a link: removed, never followed
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

// `path` up to and with its last backslash, found by the system's stepping as above.
std::string FolderOf(const std::string& path) {
  std::size_t end = 0;
  for (const char* p = path.c_str(); *p; p = CharNextA(p)) {
    if (*p == '\\') end = static_cast<std::size_t>(p - path.c_str()) + 1;
  }
  return path.substr(0, end);
}

HANDLE CreateForWriting(const std::string& path) {
  MakeParents(path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(h != INVALID_HANDLE_VALUE, "create " + path);
  return h;
}

}  // namespace

TempTree::TempTree() {
  static std::atomic<unsigned> counter = 0;
  char base[MAX_PATH + 1] = {};
  Check(GetTempPathA(sizeof base, base) != 0, "temporary folder");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(base) + "fixture-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++counter);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      root_ = candidate;
      return;
    }
    Check(GetLastError() == ERROR_ALREADY_EXISTS, "mkdir " + candidate);
  }
  Check(false, "no free fixture name");
}

TempTree::~TempTree() { RemoveTree(root_); }

std::string TempTree::path(std::string_view rel) const {
  if (rel.empty()) return root_;
  std::string out = root_ + "\\";
  // "/" is never a trail byte in a double-byte code page, so a byte replace is exact.
  for (const char c : rel) out += c == '/' ? '\\' : c;
  return out;
}

TempTree& TempTree::folder(std::string_view rel) {
  const auto p = path(rel);
  MakeParents(p + "\\");
  Check(GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES, "mkdir " + p);
  return *this;
}

TempTree& TempTree::file(std::string_view rel, std::string_view content) {
  const auto p = path(rel);
  HANDLE h = CreateForWriting(p);
  DWORD written = 0;
  const bool ok =
      content.empty() ||
      (WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
       written == content.size());
  CloseHandle(h);
  Check(ok, "write " + p);
  return *this;
}

TempTree& TempTree::sized(std::string_view rel, std::uint64_t size) {
  const auto p = path(rel);
  HANDLE h = CreateForWriting(p);
  DWORD unused = 0;
  // Sparse, so that a large size costs no disk space where the file system allows it.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  Check(ok, "truncate " + p);
  return *this;
}

TempTree& TempTree::link(std::string_view rel, std::string_view target) {
  const auto p = path(rel);
  MakeParents(p);
  std::string targetPath(target);
  for (char& c : targetPath) c = c == '/' ? '\\' : c;
  const std::string resolved = FolderOf(p) + targetPath;
  const DWORD attributes = GetFileAttributesA(resolved.c_str());
  const bool folderTarget =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  const DWORD flags = (folderTarget ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  CreateSymbolicLinkA(p.c_str(), targetPath.c_str(), flags);
  // Some systems report success without making the link: look for it.
  const DWORD made = GetFileAttributesA(p.c_str());
  Check(made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_REPARSE_POINT), "symlink " + p);
  return *this;
}

TempTree& TempTree::mode(std::string_view rel, unsigned mode) {
  // Windows has one permission attribute of its own: read-only, set when no write bit is.
  const auto p = path(rel);
  const DWORD attributes = GetFileAttributesA(p.c_str());
  Check(attributes != INVALID_FILE_ATTRIBUTES, "chmod " + p);
  const DWORD updated = (mode & 0222) == 0
                            ? attributes | FILE_ATTRIBUTE_READONLY
                            : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  Check(SetFileAttributesA(p.c_str(), updated) != 0, "chmod " + p);
  return *this;
}

std::string ReadFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string out;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  CloseHandle(h);
  return out;
}

}  // namespace testing_support
