/*
 * Writes a file through a 256 KiB buffer. In Truncate mode it writes the target itself; in Replace
 * mode it writes a twin beside the target. Commit flushes and closes the file, then in Replace
 * mode moves the twin over the target. Without Commit, the destructor closes the file and deletes
 * the twin, so the target is untouched. The calls must come as construction, any Writes, then
 * Commit; WriteWholeFile does all three.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include "native_error.h"
#include "platform/error.h"
#include "platform/file_writer.h"

namespace platform {
namespace {

// Buffer size, also the largest single write.
constexpr std::size_t kBlock = 1 << 18;
constexpr int kTwinAttempts = 100;

// The header keeps the file in an int, as POSIX keeps a descriptor. Windows handles carry 32
// significant bits, so they may be stored so (HandleToLong); INVALID_HANDLE_VALUE becomes -1.
HANDLE HandleOf(int stored) { return LongToHandle(stored); }
// INVALID_HANDLE_VALUE becomes -1, the value the destructor takes to mean no open file.
int Stored(HANDLE h) { return HandleToLong(h); }

HANDLE CreateNew(const std::string& path, DWORD disposition) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A temporary twin beside `path`, with a name no other writer uses at the same time.
HANDLE CreateTwin(const std::string& path, std::string& twinPath) {
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0; attempt < kTwinAttempts; ++attempt) {
    // For example "a.txt" becomes "a.txt.tmp-4242-7". The atomic counter keeps threads apart and
    // the process id keeps processes apart. Only a name clash leads to another attempt; any other
    // failure returns at once, with the last error still set.
    twinPath =
        path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    HANDLE h = CreateNew(twinPath, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FileWriter::FileWriter(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {
  // An injected fault is checked before any file is made.
  if (const int err = detail::InjectedCode(Op::CreateFile, path_)) throw SystemError(err, path_);
  HANDLE h;
  if (mode_ == Mode::Truncate) {
    writtenPath_ = path_;
    h = CreateNew(path_, CREATE_ALWAYS);
  } else {
    h = CreateTwin(path_, writtenPath_);
  }
  if (h == INVALID_HANDLE_VALUE) throw SystemError(detail::LastError(), path_);
  fd_ = Stored(h);
  buffer_.reserve(kBlock);
}

FileWriter::~FileWriter() {
  // In Truncate mode a partly written target is left as it is.
  if (fd_ != -1) {
    CloseHandle(HandleOf(fd_));
    if (mode_ == Mode::Replace) DeleteFileA(writtenPath_.c_str());
  }
}

void FileWriter::Write(std::string_view bytes) {
  // A write that would overflow the buffer flushes it first, and a write of at least kBlock bytes
  // is flushed by itself. For example, 200 KiB buffered plus 100 KiB flushes the 200, then buffers
  // the 100.
  if (buffer_.size() + bytes.size() > kBlock) {
    Flush();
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
  if (const int err = detail::InjectedCode(Op::WriteFile, path_)) throw SystemError(err, path_);
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(left < kBlock ? left : kBlock);
    DWORD written = 0;
    if (!WriteFile(HandleOf(fd_), data, chunk, &written, nullptr)) {
      throw SystemError(detail::LastError(), path_);
    }
    // Zero bytes written counts as a failure, since the loop would otherwise never end.
    if (written == 0) throw SystemError(ERROR_WRITE_FAULT, path_);
    data += written;
    left -= written;
  }
  buffer_.clear();
}

void FileWriter::Commit() {
  Flush();
  HANDLE h = HandleOf(fd_);
  // Cleared before the close, so the destructor never closes the handle again, even if this close
  // fails.
  fd_ = -1;
  if (!CloseHandle(h)) {
    const int err = detail::LastError();
    if (mode_ == Mode::Replace) DeleteFileA(writtenPath_.c_str());
    throw SystemError(err, path_);
  }
  if (mode_ == Mode::Replace) {
    int err = detail::InjectedCode(Op::RenameFile, path_);
    // Replaces any existing target; on failure the twin is deleted and the target is kept.
    if (err == 0 && !MoveFileExA(writtenPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      err = detail::LastError();
    }
    if (err != 0) {
      DeleteFileA(writtenPath_.c_str());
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
