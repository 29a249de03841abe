#include "lister/core/html_page_file.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "lister/core/document_file.h"
#include "lister/core/html_export.h"
#include "lister/core/messages.h"
#include "lister/core/stylesheet.h"
#include "lister/core/xslt_transform.h"
#include "platform/error.h"
#include "platform/file_writer.h"

namespace lister {
namespace {

std::filesystem::path MakeScratchFolder() {
  std::error_code ec;
  const auto base = std::filesystem::temp_directory_path(ec);
  if (ec) throw platform::SystemError(ec.value(), "temporary folder");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto folder = base / ("ramivue-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec) throw platform::SystemError(ec.value(), folder.string());
  }
  throw platform::SystemError(EEXIST, base.string());
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

HtmlPageFile::HtmlPageFile(std::string htmlPath, std::optional<std::string> xmlPath)
    : htmlPath_(std::move(htmlPath)),
      xmlPath_(std::move(xmlPath)),
      scratch_(MakeScratchFolder()),
      interrupted_(scratch_.string()) {}

HtmlPageFile::~HtmlPageFile() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

std::string HtmlPageFile::DocumentPath() const { return (scratch_ / kDocumentName).string(); }

std::string HtmlPageFile::Finish() {
  try {
    EnsureStylesheet(scratch_.string());
    ExportHtml(DocumentPath(), htmlPath_);
    if (xmlPath_) {
      platform::WriteWholeFile(*xmlPath_, ReadWhole(DocumentPath()));
    }
  } catch (const platform::SystemError& e) {
    return CannotCreateFileMessage(e.path(), e.error());
  } catch (const TransformError& e) {
    return e.what();
  }
  return "";
}

}  // namespace lister
