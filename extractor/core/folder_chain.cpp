#include "extractor/core/folder_chain.h"

#include "platform/paths.h"

namespace extractor {

FolderChain::FolderChain(std::string base, std::vector<std::string> names)
    : base_(std::move(base)), names_(std::move(names)) {}

std::string FolderChain::Path() const {
  std::string path = base_;
  for (const auto& name : names_) path = platform::Join(path, name);
  if (path.empty() || path.back() != platform::kSeparator) path += platform::kSeparator;
  return path;
}

platform::Folder FolderChain::Open() const {
  platform::Folder folder = platform::Folder::Open(base_);
  std::string path = base_;
  for (const auto& name : names_) {
    path = platform::Join(path, name);
    folder = folder.OpenChild(name, path);
  }
  return folder;
}

}  // namespace extractor
