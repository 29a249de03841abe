#pragma once
// Reads each folder when the walk enters and lists it, on the walk's own thread.
#include <memory>

#include "lister/core/folder_reader.h"
#include "lister/core/folder_trail.h"

namespace lister {

class DirectReader : public FolderReader {
 public:
  explicit DirectReader(EnterRule rule = {}) : rule_(std::move(rule)) {}
  void EnterRoot(const std::string& path) override { current_ = trail_.EnterRoot(path); }
  void EnterChild(std::string_view name, std::string path) override {
    current_ = trail_.EnterChild(name, std::move(path));
  }
  FolderListing List() override;
  void Leave() override { trail_.Leave(); }

 private:
  // The folders entered and not left; each child is opened relative to its parent.
  FolderTrail trail_;
  std::shared_ptr<const platform::Folder> current_;  // entered last, until it is listed
  EnterRule rule_;
};

}  // namespace lister
