#pragma once
// Reads each folder when the walk enters and lists it, on the walk's own thread.
#include <memory>
#include <vector>

#include "lister/core/folder_reader.h"

namespace lister {

class DirectReader : public FolderReader {
 public:
  void EnterRoot(const std::string& path) override;
  void EnterChild(std::string_view name, std::string path) override;
  FolderListing List() override;
  void Leave() override { open_.pop_back(); }

 private:
  // The folders entered and not left; each child is opened relative to its parent.
  std::vector<std::shared_ptr<const platform::Folder>> open_;
};

}  // namespace lister
