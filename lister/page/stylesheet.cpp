#include "lister/page/stylesheet.h"

#include <cstddef>

#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/pinned_folder.h"

namespace lister {
namespace detail {
// Generated from tree.xsl by embed_text.cmake.
extern const unsigned char kTreeXsl[];
extern const std::size_t kTreeXslSize;
}  // namespace detail

std::string_view CarriedStylesheet() {
  return {reinterpret_cast<const char*>(detail::kTreeXsl), detail::kTreeXslSize};
}

bool EnsureStylesheet(const std::string& folder) {
  const std::string path = platform::Join(folder, kStylesheetName);
  if (platform::Exists(path)) return false;
  // Written beside and renamed into place, so a failure never leaves a truncated stylesheet
  // that a later start would take for an edited one.
  platform::WriteWholeFile(path, CarriedStylesheet());
  return true;
}

bool EnsureStylesheet(const platform::PinnedFolder& folder) {
  if (folder.Holds(kStylesheetName)) return false;
  platform::FileWriter writer(folder, kStylesheetName);
  writer.Write(CarriedStylesheet());
  writer.Commit();
  return true;
}

}  // namespace lister
