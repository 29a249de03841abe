#include "lister/core/document_file.h"

#include "lister/core/messages.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace lister {

DocumentFile::DocumentFile(std::string path) : path_(std::move(path)) {
  try {
    writer_.emplace(path_, platform::FileWriter::Mode::Replace);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
  }
}

void DocumentFile::Line(std::string_view line) {
  if (!writer_) return;
  try {
    writer_->Write(line);
    writer_->Write("\r\n");
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    writer_.reset();  // removes the twin
  }
}

std::string DocumentFile::Commit() {
  if (writer_) {
    try {
      writer_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
    writer_.reset();
  }
  return error_ == 0 ? std::string() : CannotCreateFileMessage(path_, error_);
}

std::string TreeDocumentPath(const std::string& dataFolder) {
  return platform::Join(dataFolder, kDocumentName);
}

}  // namespace lister
