/*
 * Measures a file or folder through a handle opened only to read attributes, with all sharing
 * allowed. It gives the file's identity, apparent size, allocated size, link count and whether it
 * is a folder. Folder::Usage measures a name inside the folder and may leave a final link
 * unfollowed; Identity measures the folder itself and follows links.
 */
#include <windows.h>

#include "platform/folder.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Joins two 32-bit halves into one 64-bit value.
std::uint64_t Wide(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

FileUsage UsageOf(const std::string& path, bool follow) {
  // Backup semantics open folders too; without following, a link or junction is itself opened.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         flags, nullptr);
  // A path that cannot be opened gives a default FileUsage.
  if (h == INVALID_HANDLE_VALUE) return {};
  FileUsage usage;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandle(h, &info)) {
    usage.id = {info.dwVolumeSerialNumber, Wide(info.nFileIndexHigh, info.nFileIndexLow)};
    usage.apparent = Wide(info.nFileSizeHigh, info.nFileSizeLow);
    // Disk usage starts as the apparent size and becomes the allocation size only when the
    // standard-info query succeeds.
    usage.disk = usage.apparent;
    usage.links = info.nNumberOfLinks;
    usage.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    usage.known = true;
    if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
      usage.disk = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
    }
  }
  CloseHandle(h);
  return usage;
}

}  // namespace

FileUsage Folder::Usage(std::string_view name, bool follow) const {
  return UsageOf(Join(path_, name), follow);
}

FileId Folder::Identity() const { return UsageOf(path_, true).id; }

}  // namespace platform
