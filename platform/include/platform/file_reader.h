#pragma once
// Input files read whole, together with the identity of the file the bytes came from, so that a
// caller can tell two paths to the same file apart from two different files however the paths
// are spelt (links, "..", bind mounts).
#include <cstdint>
#include <string>

namespace platform {

/// Which file on which device: equal for every path that reaches the same file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

struct FileContents {
  FileId id;
  std::string bytes;
};

/// Opens `path`, takes the identity of what was opened and reads it whole. Only regular files are
/// read: anything else (a folder, a FIFO, a device) fails with EINVAL, so a read can neither block
/// nor run on forever. Throws SystemError naming `path` on any failure.
FileContents ReadRegularFile(const std::string& path);

}  // namespace platform
