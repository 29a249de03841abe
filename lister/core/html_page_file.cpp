/*
 * Produces the HTML page, and optionally an XML copy, through a private scratch folder. The
 * constructor makes the folder with owner-only access, and the run writes its document there at
 * DocumentPath. Finish puts the stylesheet beside the document, transforms it into the page,
 * copies the document if asked, and turns errors into a message, or returns "" on success. The
 * destructor removes the scratch folder.
 */
#include "lister/core/html_page_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "lister/core/document_file.h"
#include "lister/core/html_export.h"
#include "lister/core/messages.h"
#include "lister/core/stylesheet.h"
#include "lister/core/xslt_transform.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/file_writer.h"

namespace lister {
namespace {

std::filesystem::path MakeScratchFolder() {
  std::error_code ec;
  const auto base = std::filesystem::temp_directory_path(ec);
  if (ec) throw platform::SystemError(ec.value(), "temporary folder");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Each attempt uses a new random name; there are up to 100 attempts before giving up.
    auto folder = base / ("ramivue-" + std::to_string(random()));
    // create_directory returns false without an error when the name already exists, and then the
    // next name is tried.
    if (std::filesystem::create_directory(folder, ec)) {
      // Only the user may enter it, before anything is written into it: the run's document
      // is nobody else's to read.
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      if (!ec) return folder;
      std::error_code ignored;
      // If setting the permissions fails, the folder is removed again, and the error is thrown
      // just below.
      std::filesystem::remove(folder, ignored);
    }
    if (ec) throw platform::SystemError(ec.value(), folder.string());
  }
  // When every attempt hit an existing name, the failure is reported as EEXIST on the base folder.
  throw platform::SystemError(EEXIST, base.string());
}

// Copies `from` to `to` piece by piece; a failed read is an error like a failed write.
void CopyFile(const std::string& from, const std::string& to) {
  std::optional<platform::FileWriter> writer;
  // `to` is opened only from inside the first callback, not before the read starts.
  platform::ReadRegularFileInPieces(
      from, [&](const platform::FileId&) { writer.emplace(to); },
      [&](std::string_view bytes) { writer->Write(bytes); });
  writer->Commit();
}

}  // namespace

HtmlPageFile::HtmlPageFile(std::string htmlPath, std::optional<std::string> xmlPath)
    : htmlPath_(std::move(htmlPath)),
      xmlPath_(std::move(xmlPath)),
      scratch_(MakeScratchFolder()),
      interrupted_(scratch_.string()) {}

HtmlPageFile::~HtmlPageFile() {
  std::error_code ignored;
  // An error_code is passed so that removing the folder cannot throw from the destructor.
  std::filesystem::remove_all(scratch_, ignored);
}

std::string HtmlPageFile::DocumentPath() const { return (scratch_ / kDocumentName).string(); }

std::string HtmlPageFile::Finish() {
  try {
    // The stylesheet is written into the scratch folder before the transform reads the document
    // there.
    EnsureStylesheet(scratch_.string());
    ExportHtml(DocumentPath(), htmlPath_);
    if (xmlPath_) {
      CopyFile(DocumentPath(), *xmlPath_);
    }
  } catch (const platform::SystemError& e) {
    // An error on the document's own path is a read failure; an error on any other path means an
    // output file could not be created.
    if (e.path() == DocumentPath()) {
      return "cannot read " + e.path() + ": " + platform::SystemMessage(e.error());
    }
    return CannotCreateFileMessage(e.path(), e.error());
  } catch (const TransformError& e) {
    return e.what();
  }
  // The empty string means every step succeeded.
  return "";
}

}  // namespace lister
