/*
 * Reads a regular file either whole or in 64 KiB pieces. It reports the file's device and inode
 * identity before any bytes, so the caller knows which file the bytes came from. Descriptor closes
 * the file on every exit, including each SystemError throw. ReadRegularFile is the piece reader
 * with both callbacks collecting into one FileContents.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/error.h"
#include "platform/file_reader.h"

namespace platform {
namespace {

struct Descriptor {
  int fd;
  ~Descriptor() { close(fd); }
};

}  // namespace

void ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(const FileId&)>& opened,
                             const std::function<void(std::string_view)>& piece) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before it can be refused.
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) throw SystemError(errno, path);
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw SystemError(errno, path);
  // FIFOs, devices and folders are refused with EINVAL; the non-blocking open has already kept a
  // FIFO from waiting here.
  if (!S_ISREG(info.st_mode)) throw SystemError(EINVAL, path);
  opened({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
  const auto block = std::make_unique<char[]>(1 << 16);
  for (;;) {
    const ssize_t got = read(file.fd, block.get(), 1 << 16);
    // A read interrupted by a signal is retried; zero bytes means end of file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemError(errno, path);
    if (got == 0) return;
    piece(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}

FileContents ReadRegularFile(const std::string& path) {
  FileContents contents;
  ReadRegularFileInPieces(
      path, [&](const FileId& id) { contents.id = id; },
      [&](std::string_view bytes) { contents.bytes.append(bytes); });
  return contents;
}

}  // namespace platform
