#pragma once
// Where the walk gets its folders from: it enters them in walk order and lists each once.
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/folder_listing.h"

namespace lister {

class FolderReader {
 public:
  virtual ~FolderReader() = default;

  /// Enters the root of the walk. Throws platform::SystemError when it cannot be entered.
  virtual void EnterRoot(const std::string& path) = 0;

  /// Enters subfolder `name` (full path `path`) of the innermost folder entered and not left.
  /// Throws platform::SystemError when it cannot be entered.
  virtual void EnterChild(std::string_view name, std::string path) = 0;

  /// The listing of the folder entered last; asked once per folder, right after entering it.
  virtual FolderListing List() = 0;

  /// Done with the innermost folder: every subfolder of it that is entered has been left.
  virtual void Leave() = 0;

  /// Whether file sizes are wanted now: a hint for listings still to be read.
  virtual void WantSizes(bool /*wanted*/) {}

  /// Entries of a listing the walk is done with. A reader that made them on another thread
  /// frees them there, where freeing is cheap.
  virtual void Return(std::vector<platform::Entry>&& /*entries*/) {}
};

}  // namespace lister
