#pragma once
// What a file is and the room it takes, for folder totals and for walks that must tell one
// file, folder or file system from another: the identity of FileId (device and inode on POSIX,
// the volume's serial number and the file index that GetFileInformationByHandle gives on
// Windows), its apparent size and the space it takes on disk.
#include <cstddef>
#include <cstdint>

#include "platform/file_reader.h"

namespace platform {

struct FileUsage {
  FileId id;
  std::uint64_t apparent = 0;  // the length in bytes (st_size)
  std::uint64_t disk = 0;      // the space allocated (st_blocks × 512; the allocation size on
                               // Windows): less than `apparent` for a sparse file
  std::uint32_t links = 0;     // names the file has; at 1 no other entry of a walk can name it,
                               // unless a walk follows links
  bool folder = false;
  bool known = false;  // false when the system could not be asked (the entry went, access)
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const noexcept {
    return static_cast<std::size_t>(id.number * 0x9E3779B97F4A7C15ULL ^ id.device);
  }
};

}  // namespace platform
