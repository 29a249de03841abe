/*
 * Buffers output in 256 KiB blocks and writes it in one of two ways: straight into the truncated
 * target, or into a mkstemp sibling that Commit renames over the target. The constructor opens the
 * file, Write and Flush push bytes to it, and Commit must come last. A writer destroyed without
 * Commit closes its file and, in Replace mode, deletes the sibling, so the target keeps its
 * earlier content. Injected faults can fail creation, any flush, and the rename.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file_writer.h"

namespace platform {
namespace {

constexpr std::size_t kBlock = 1 << 18;

// A umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

FileWriter::FileWriter(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {
  if (const int err = InjectedFault(Op::CreateFile, path_)) throw SystemError(err, path_);
  if (mode_ == Mode::Truncate) {
    writtenPath_ = path_;
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    std::string tmpl = path_ + ".tmp-XXXXXX";
    fd_ = mkstemp(tmpl.data());
    if (fd_ >= 0) {
      writtenPath_ = tmpl;
      // mkstemp creates the file with mode 0600; this gives it the mode a plain 0666 create would
      // get, e.g. 0644 under umask 022.
      fchmod(fd_, 0666 & ~CurrentUmask());
    }
  }
  if (fd_ < 0) throw SystemError(errno, path_);
  buffer_.reserve(kBlock);
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) {
    close(fd_);
    if (mode_ == Mode::Replace) unlink(writtenPath_.c_str());
  }
}

void FileWriter::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBlock) {
    Flush();
    // Bytes that do not fit first flush the buffer; a chunk of a block or more then goes out in a
    // flush of its own, e.g. 300 KiB in one.
    if (bytes.size() >= kBlock) {
      buffer_.assign(bytes);
      Flush();
      return;
    }
  }
  buffer_.append(bytes);
}

void FileWriter::Flush() {
  if (buffer_.empty()) return;
  if (const int err = InjectedFault(Op::WriteFile, path_)) throw SystemError(err, path_);
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t n = write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, path_);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void FileWriter::Commit() {
  Flush();
  const int fd = fd_;
  // fd_ is cleared first so the destructor neither closes nor unlinks a second time after a
  // failure below.
  fd_ = -1;
  if (close(fd) != 0) {
    const int err = errno;
    if (mode_ == Mode::Replace) unlink(writtenPath_.c_str());
    throw SystemError(err, path_);
  }
  if (mode_ == Mode::Replace) {
    int err = InjectedFault(Op::RenameFile, path_);
    if (err == 0 && rename(writtenPath_.c_str(), path_.c_str()) != 0) err = errno;
    if (err != 0) {
      // On a failed rename the target is untouched and the sibling is removed.
      unlink(writtenPath_.c_str());
      throw SystemError(err, path_);
    }
  }
}

void WriteWholeFile(const std::string& path, std::string_view bytes, FileWriter::Mode mode) {
  FileWriter writer(path, mode);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace platform
