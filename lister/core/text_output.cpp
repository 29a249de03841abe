#include "lister/core/text_output.h"

#include <unistd.h>

#include <cerrno>

#include "lister/core/messages.h"
#include "platform/error.h"

namespace lister {
namespace {
constexpr std::size_t kBlock = 1 << 20;
}  // namespace

TextOutput::TextOutput(int fd, std::string name) : name_(std::move(name)), fd_(fd) {
  buffer_.reserve(kBlock + 4096);
}

TextOutput::TextOutput(const std::string& path) : name_(path) {
  file_.emplace(path, platform::FileWriter::Mode::Truncate);
  buffer_.reserve(kBlock + 4096);
}

TextOutput::~TextOutput() = default;

void TextOutput::Line(std::string_view line) {
  if (error_ != 0) return;
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBlock) Flush();
}

void TextOutput::Flush() {
  if (error_ != 0 || buffer_.empty()) return;
  if (file_) {
    try {
      file_->Write(buffer_);
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
  } else {
    const char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = errno;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  buffer_.clear();
}

std::string TextOutput::Finish() {
  Flush();
  if (file_ && error_ == 0) {
    try {
      file_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
  }
  file_.reset();
  return error_ == 0 ? std::string() : CannotCreateFileMessage(name_, error_);
}

}  // namespace lister
