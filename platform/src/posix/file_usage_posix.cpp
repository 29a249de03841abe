/*
 * Builds FileUsage records from stat data, for entries named relative to a Folder and for the
 * folder itself. A failed stat yields a default-constructed FileUsage that is not marked known
 * here.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/folder.h"

namespace platform {
namespace {

FileUsage FromStat(const struct stat& st) {
  FileUsage usage;
  usage.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  usage.apparent = static_cast<std::uint64_t>(st.st_size);
  // For example, 8 blocks give 4096 bytes on disk, which can differ from the apparent size for
  // sparse or small files.
  usage.disk = static_cast<std::uint64_t>(st.st_blocks) * 512;  // POSIX blocks are 512 bytes
  usage.links = static_cast<std::uint32_t>(st.st_nlink);
  usage.folder = S_ISDIR(st.st_mode);
  usage.known = true;
  return usage;
}

}  // namespace

FileUsage Folder::Usage(std::string_view name, bool follow) const {
  struct stat st {};
  const std::string n(name);
  // With follow false, a link is measured itself rather than the file it points to.
  if (fstatat(static_cast<int>(native_), n.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  return FromStat(st);
}

FileId Folder::Identity() const {
  struct stat st {};
  if (fstat(static_cast<int>(native_), &st) != 0) return {};
  return FromStat(st).id;
}

}  // namespace platform
