#pragma once
// Input files read whole, together with the identity of the file the bytes came from, so that a
// caller can tell two paths to the same file apart from two different files however the paths
// are spelt (links, "..", bind mounts).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

/// The same in pieces: opens `path`, hands the identity of what was opened to `opened` before a
/// byte is read (it may throw, to refuse the file unread), then hands its bytes to `piece` in
/// order, never holding more than one piece. Throws SystemError naming `path` on any failure
/// of the system, a failed read included; what the callbacks throw propagates.
void ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(const FileId&)>& opened,
                             const std::function<void(std::string_view)>& piece);

}  // namespace platform
