/*
 * Decides which local file an xml-stylesheet href may name: the reference becomes a local path, is
 * made absolute against the document's folder, and is kept only when that file lies directly in
 * this folder.
 */
#include "lister/page/stylesheet_address.h"

#include "lister/page/file_url.h"
#include "platform/paths.h"

namespace lister {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For example, "/a/b" gives "/a", while "/b" (slash at 0) and "b" (no slash) give "/".
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<std::string> StylesheetPath(const std::string& href, const std::string& folder) {
  const std::optional<std::string> path = LocalPathOf(href);
  if (!path) return std::nullopt;
  const std::string full =
      platform::Absolute((*path)[0] == '/' ? *path : platform::Join(folder, *path));
  if (FolderOf(full) != folder || full.size() <= folder.size() + 1) return std::nullopt;
  return full;
}

}  // namespace lister
