/*
 * TextOutput keeps the first failure's errno and goes on without its writer. A constructor that
 * cannot create the file leaves file_ empty. A failed write records the error and resets file_.
 * After either, every later call returns at once. Finish commits whatever writer is still open and
 * turns error_ into a message.
 */
#include "lister/core/text_output.h"

#include "lister/core/messages.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/pinned_folder.h"

namespace lister {

TextOutput::TextOutput(std::string path) : name_(std::move(path)) {
  try {
    // error_ can only be set while file_ is empty, so the first failure is the one kept.
    file_.emplace(name_);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
  }
}

TextOutput::TextOutput(const platform::PinnedFolder& folder, const std::string& name)
    : name_(platform::Join(folder.path(), name)) {
  try {
    file_.emplace(folder, name);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
  }
}

// Nothing here catches a throw from OnStream, so this constructor does not keep a failure the way
// the others do.
TextOutput::TextOutput(int fd, std::string name)
    : name_(std::move(name)), file_(platform::FileWriter::OnStream(fd, name_)) {}

void TextOutput::Line(std::string_view line) {
  if (!file_) return;
  try {
    file_->Write(line);
    file_->Write(kLineEnd);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    // Dropping the writer makes the next Line, HeldLine or Release return early instead of failing
    // again.
    file_.reset();
  }
}

void TextOutput::HeldLine(std::string_view lineAndEnd) {
  if (!file_) return;
  try {
    file_->WriteHeld(lineAndEnd);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    file_.reset();
  }
}

void TextOutput::Release() {
  if (!file_) return;
  try {
    file_->Flush();
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    file_.reset();
  }
}

std::string TextOutput::Finish() {
  if (file_) {
    try {
      file_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
    // The writer is released even after a failed Commit, so Finish does its work only once.
    file_.reset();
  }
  return error_ == 0 ? std::string() : CannotCreateFileMessage(name_, error_);
}

}  // namespace lister
