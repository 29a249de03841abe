#pragma once
// Output files. Bytes are buffered and written in large blocks; every failure is reported as a
// SystemError naming the file.
#include <string>
#include <string_view>

namespace platform {

class FileWriter {
 public:
  enum class Mode {
    Truncate,  // create or truncate `path` itself
    Replace,   // write a temporary twin beside `path`; Commit() renames it over `path`, so a
               // failed write never leaves a truncated file and an earlier one stays whole
  };

  /// Creates the file (or its twin). Throws SystemError when it cannot be created.
  FileWriter(std::string path, Mode mode);
  /// Closes the file; an uncommitted Replace removes its twin.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Appends bytes. Throws SystemError when a write fails.
  void Write(std::string_view bytes);
  /// Flushes, closes and (Replace) renames the twin into place. Throws SystemError on failure.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  void Flush();
  std::string path_;
  std::string writtenPath_;
  Mode mode_;
  int fd_ = -1;
  std::string buffer_;
};

/// Writes `bytes` to `path` in one go with the given mode.
void WriteWholeFile(const std::string& path, std::string_view bytes, FileWriter::Mode mode);

}  // namespace platform
