#include "platform/file_writer.h"

#include "cleanup.h"
#include "file_backend.h"
#include "platform/error.h"

namespace platform {

void detail::OutputDeleter::operator()(Output* out) const { Release(out); }

FileWriter::FileWriter(std::string path, Presence presence) : path_(std::move(path)) {
  int err = detail::Injected(Op::CreateFile, path_);
  if (err == 0) err = detail::OpenOutput(path_, presence == Presence::AtOnce, output_);
  if (err != 0) throw SystemError(err, path_);
  buffer_.reserve(kBlock);
}

FileWriter::FileWriter(std::string name, detail::OutputPtr output)
    : path_(std::move(name)), output_(std::move(output)) {
  buffer_.reserve(kBlock);
}

FileWriter FileWriter::OnStream(int fd, std::string name) {
  return FileWriter(std::move(name), detail::StreamOutput(fd));
}

FileWriter::~FileWriter() = default;
FileWriter::FileWriter(FileWriter&& other) noexcept = default;

void FileWriter::Fail(int err) {
  output_.reset();  // abandons the file: an earlier one stays, the twin goes
  throw SystemError(err, path_);
}

void FileWriter::WriteLarge(std::string_view bytes) {
  Flush();
  if (bytes.size() < kBlock) {
    buffer_.append(bytes);
    return;
  }
  if (!output_) Fail(detail::ClosedError());
  if (int err = detail::Injected(Op::WriteFile, path_)) Fail(err);
  if (int err = detail::WriteAll(*output_, bytes)) Fail(err);
}

void FileWriter::Flush() {
  if (buffer_.empty()) return;
  if (!output_) Fail(detail::ClosedError());
  int err = detail::Injected(Op::WriteFile, path_);
  if (err == 0) err = detail::WriteAll(*output_, buffer_);
  buffer_.clear();
  if (err != 0) Fail(err);
}

void FileWriter::Commit() {
  Flush();
  if (!output_) Fail(detail::ClosedError());
  if (int err = detail::Finish(*output_)) Fail(err);
  int err = detail::Injected(Op::RenameFile, path_);
  if (err == 0) {
    const std::lock_guard<std::mutex> guard(detail::CleanupLock());
    err = detail::Place(*output_);
  }
  if (err != 0) Fail(err);
  output_.reset();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  FileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

void WriteToStream(int fd, std::string_view bytes, const std::string& name) {
  FileWriter writer = FileWriter::OnStream(fd, name);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace platform
