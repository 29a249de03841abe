#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/reader_wait.h"

namespace platform {

ReaderWait::ReaderWait(const std::string& path) : path_(path) {
  struct stat st {};
  ready_ = stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode);
}

ReaderWait::~ReaderWait() {
  if (fd_ >= 0) close(fd_);
}

bool ReaderWait::Ready() {
  if (ready_) return true;
  // Without a reader, a FIFO's open for writing without blocking fails with ENXIO.
  const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO) return false;
  fd_ = fd;
  ready_ = true;  // any other failure is the real open's to report
  return true;
}

}  // namespace platform
