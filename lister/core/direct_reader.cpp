#include "lister/core/direct_reader.h"

namespace lister {

void DirectReader::EnterRoot(const std::string& path) {
  open_.push_back(std::make_shared<const platform::Folder>(platform::Folder::Open(path)));
}

void DirectReader::EnterChild(std::string_view name, std::string path) {
  open_.push_back(
      std::make_shared<const platform::Folder>(open_.back()->OpenChild(name, std::move(path))));
}

FolderListing DirectReader::List() {
  // Sizes are asked for file by file, when each line is drawn.
  return ReadListing(open_.back(), false);
}

}  // namespace lister
