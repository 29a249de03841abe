/*
 * Collects an output's bytes and puts the finished file in place. Small writes are copied into
 * `buffer_`. Held writes are kept as views in `spans_` without copying, and the buffered bytes
 * before them become a span of their own. Both are written in one call once `kMostSpans` spans or
 * `kBlock` bytes build up. Any failure goes through Fail, which drops `output_`, so every later
 * write fails with ClosedError. Commit flushes, syncs, optionally keeps a copy, and then places
 * the output under CleanupLock so an interrupt never removes a file that has just become the
 * target.
 */
#include "platform/file_writer.h"

#include "cleanup.h"
#include "file_backend.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/pinned_folder.h"

namespace platform {

void detail::OutputDeleter::operator()(Output* out) const { Release(out); }

// The test seam is asked before anything opens; on any error the constructor throws, so a writer
// never exists without an output.
FileWriter::FileWriter(std::string path, Presence presence) : path_(std::move(path)) {
  int err = detail::Injected(Op::CreateFile, path_);
  if (err == 0) err = detail::OpenOutput(path_, presence == Presence::AtOnce, output_);
  if (err != 0) throw SystemError(err, path_);
  buffer_.reserve(kBlock);
}

// The pinned folder's handle is used to open `name`, and the joined path serves only for messages
// and the seam.
FileWriter::FileWriter(const PinnedFolder& folder, const std::string& name, Presence presence)
    : path_(Join(folder.path(), name)) {
  int err = detail::Injected(Op::CreateFile, path_);
  if (err == 0) {
    err = detail::OpenOutputIn(folder.handle(), name, path_, presence == Presence::AtOnce, output_);
  }
  if (err != 0) throw SystemError(err, path_);
  buffer_.reserve(kBlock);
}

// Used by OnStream: the output wraps a descriptor that stays open after release.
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

// Flush comes first so these bytes follow everything written before them. Below `kBlock` they are
// copied; larger ones go straight to the output.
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

// Only a view is stored, so the caller's bytes must stay alive until the flush that writes them.
// Buffered bytes not yet spanned are turned into a span first to keep the order. For example, with
// "ab" buffered and `spanned_` 0, a span of 2 bytes is added and `spanned_` becomes 2.
void FileWriter::WriteHeld(std::string_view bytes) {
  if (bytes.empty()) return;
  if (buffer_.size() > spanned_) {
    spans_.emplace_back(buffer_.data() + spanned_, buffer_.size() - spanned_);
    spanned_ = buffer_.size();
  }
  // Lines drawn one after another in one block are written as one span.
  if (!spans_.empty() && spans_.back().data() + spans_.back().size() == bytes.data()) {
    spans_.back() = std::string_view(spans_.back().data(), spans_.back().size() + bytes.size());
  } else {
    spans_.push_back(bytes);
  }
  heldBytes_ += bytes.size();
  if (spans_.size() >= kMostSpans || heldBytes_ >= kBlock) Flush();
}

void FileWriter::Flush() {
  if (buffer_.empty() && spans_.empty()) return;
  if (!output_) Fail(detail::ClosedError());
  int err = detail::Injected(Op::WriteFile, path_);
  // With no spans the buffer goes out in one write. Otherwise its tail past `spanned_` becomes the
  // last span.
  if (err == 0 && spans_.empty()) {
    err = detail::WriteAll(*output_, buffer_);
  } else if (err == 0) {
    if (buffer_.size() > spanned_) {
      spans_.emplace_back(buffer_.data() + spanned_, buffer_.size() - spanned_);
    }
    err = detail::WriteAllSpans(*output_, spans_.data(), spans_.size());
  }
  // The state is emptied even on error, so the held views are never written twice.
  buffer_.clear();
  spans_.clear();
  spanned_ = 0;
  heldBytes_ = 0;
  if (err != 0) Fail(err);
}

void FileWriter::Commit() {
  Flush();
  if (!output_) Fail(detail::ClosedError());
  if (int err = detail::Finish(*output_)) Fail(err);
  // An extra copy is made under `keepAs_` only after the content is flushed to disk.
  if (!keepAs_.empty()) {
    if (int err = detail::KeepAs(*output_, keepAs_)) Fail(err);
  }
  int err = detail::Injected(Op::RenameFile, path_);
  if (err == 0) {
    // Placing happens under CleanupLock so the interrupt cannot remove the twin while it becomes
    // the target.
    const std::lock_guard<std::mutex> guard(detail::CleanupLock());
    err = detail::Place(*output_);
  }
  if (err != 0) Fail(err);
  // After a successful Place, release finds a placed output and leaves the file where it is.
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
