/*
 * Collects the tree document's lines with CR LF ends and feeds them, in pieces of about 64 KiB, to
 * a CarriedPageStream, which writes the rendered page through file_. The first failure, whether
 * the file cannot be written or the transform fails, is kept in failure_; later lines are then
 * dropped. Finish renders what is left, ends the stream and commits the file only when nothing
 * failed.
 */
#include "lister/page/html_page_file.h"

#include "lister/core/messages.h"
#include "lister/page/xslt_transform.h"
#include "platform/error.h"

namespace lister {
namespace {

// The document is rendered in pieces of about this size.
constexpr std::size_t kPiece = 1 << 16;

}  // namespace

HtmlPageFile::HtmlPageFile(std::string htmlPath)
    : HtmlPageFile(htmlPath, platform::FileWriter(htmlPath)) {}

HtmlPageFile::HtmlPageFile(std::string name, platform::FileWriter file)
    : htmlPath_(std::move(name)), file_(std::move(file)) {
  // A stream that cannot start is recorded rather than thrown, so the object still exists and
  // Finish returns the message.
  try {
    page_ = std::make_unique<CarriedPageStream>(
        htmlPath_, [this](std::string_view bytes) { file_->Write(bytes); });
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    failure_ = CannotCreateFileMessage(e.path(), e.error());
  } catch (const TransformError& e) {
    failure_ = e.what();
  }
}

HtmlPageFile::~HtmlPageFile() = default;

void HtmlPageFile::Render() {
  if (failure_.empty()) {
    try {
      page_->Feed(lines_);
    } catch (const platform::SystemError& e) {
      error_ = e.error();
      failure_ = CannotCreateFileMessage(e.path(), e.error());
    } catch (const TransformError& e) {
      failure_ = e.what();
    }
  }
  // Cleared after a failure too, so dropped text never piles up.
  lines_.clear();
}

void HtmlPageFile::Line(std::string_view line) {
  if (!failure_.empty()) return;
  lines_.append(line).append("\r\n");
  if (lines_.size() >= kPiece) Render();
}

std::string HtmlPageFile::Finish() {
  Render();
  if (!failure_.empty()) return failure_;
  try {
    page_->Finish();
    file_->Commit();
  } catch (const platform::SystemError& e) {
    error_ = e.error();
    return CannotCreateFileMessage(e.path(), e.error());
  } catch (const TransformError& e) {
    return e.what();
  }
  return "";
}

}  // namespace lister
