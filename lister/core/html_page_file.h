#pragma once
// The command line's rendered page: the run's document goes to a private folder beside the
// carried stylesheet, is rendered from there, and (when asked for) copied to its own file.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/interrupt.h"

namespace lister {

class HtmlPageFile {
 public:
  /// Prepares a private scratch folder for the document. `xmlPath`, when given, is where the
  /// document is wanted as well. Throws platform::SystemError when no folder can be made.
  HtmlPageFile(std::string htmlPath, std::optional<std::string> xmlPath);
  /// Removes the scratch folder.
  ~HtmlPageFile();
  HtmlPageFile(const HtmlPageFile&) = delete;
  HtmlPageFile& operator=(const HtmlPageFile&) = delete;

  /// Where the run must write its tree document.
  std::string DocumentPath() const;

  /// After a successful run: renders the page into its file and copies the document to the
  /// asked-for xml file, each replacing an earlier file only when whole. Returns "" or the
  /// message of the first failure.
  std::string Finish();

 private:
  std::string htmlPath_;
  std::optional<std::string> xmlPath_;
  std::filesystem::path scratch_;
  platform::ScopedRemoval interrupted_;  // an interrupted run leaves no scratch folder either
};

}  // namespace lister
