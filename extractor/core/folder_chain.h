#pragma once
// A folder named by where a walk starts (a mount point, or any absolute path) and the raw
// names of the folders below it, exactly as the listings gave them.
#include <string>
#include <vector>

#include "platform/folder.h"

namespace extractor {

class FolderChain {
 public:
  /// `base` is absolute; `names` are single folder names, outermost first.
  explicit FolderChain(std::string base, std::vector<std::string> names = {});

  /// The folder's path ending in the separator: base and names joined, then "/" ("/" alone
  /// for the root). Right for any mount point and any name, since nothing is parsed back.
  std::string Path() const;

  /// Opens the folder: the base as it is, then each name relative to its parent without
  /// following links, so a link to a folder is never entered and no path length limit
  /// applies below the base. Throws platform::SystemError when any step fails.
  platform::Folder Open() const;

  const std::string& base() const { return base_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::string base_;
  std::vector<std::string> names_;
};

}  // namespace extractor
