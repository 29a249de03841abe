/*
 * Rebuilds a folder from its base and raw names. Path joins them into text, while Open descends
 * one name at a time through open folders, so neither parses a joined path back into names.
 */
#include "extractor/core/folder_chain.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {

FolderChain::FolderChain(std::string base, std::vector<std::string> names)
    : base_(std::move(base)), names_(std::move(names)) {}

std::string FolderChain::Path() const {
  std::string path = base_;
  for (const auto& name : names_) path = platform::Join(path, name);
  // By character: in code page 936 a name's last byte can have the separator's value.
  const bool endsInSeparator =
      !path.empty() && platform::FindLastChar(path, platform::kSeparator) + 1 == path.size();
  if (!endsInSeparator) path += platform::kSeparator;
  return path;
}

platform::Folder FolderChain::Open() const {
  platform::Folder folder = platform::Folder::Open(base_);
  std::string path = base_;
  for (const auto& name : names_) {
    path = platform::Join(path, name);
    // Opened relative to the folder above by its name alone, so the joined path's length never
    // limits the descent.
    folder = folder.OpenChild(name, path);
  }
  return folder;
}

}  // namespace extractor
