#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/file_reader.h"

namespace platform {

FileContents ReadRegularFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before it can be refused.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw SystemError(errno, path);
  FileContents contents;
  struct stat info {};
  int err = fstat(fd, &info) == 0 ? 0 : errno;
  if (!err && !S_ISREG(info.st_mode)) err = EINVAL;
  if (!err) {
    contents.id = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
    contents.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char block[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) err = errno;
      if (got <= 0) break;
      contents.bytes.append(block, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  if (err) throw SystemError(err, path);
  return contents;
}

}  // namespace platform
