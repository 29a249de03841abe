#include "lister/core/walk_listing.h"

#include <stdexcept>

namespace lister {

template <typename F>
void WalkListing::Pass(F&& f) {
  if (failure_) return;
  try {
    f();
  } catch (const std::runtime_error& e) {
    failure_ = e.what();
    stopRequested_ = -1;
  }
}

void WalkListing::OpenFolder(std::string_view, std::string_view name) {
  Pass([&] {
    ListedEntry folder;
    folder.name = name;
    folder.type = EntryType::Directory;
    folder.folder = true;
    to_.BeginFolder(folder);
  });
}

void WalkListing::File(std::string_view name, std::optional<std::uint64_t> size) {
  Pass([&] {
    ListedEntry file;
    file.name = name;
    file.size = size;
    to_.Entry(file);
  });
}

void WalkListing::CloseFolder() {
  Pass([&] { to_.EndFolder(); });
}

void WalkListing::SkippedFolder(std::string_view, std::string_view name, int) {
  Pass([&] {
    ListedEntry folder;
    folder.name = name;
    folder.type = EntryType::Directory;
    folder.folder = true;
    folder.unread = true;
    to_.BeginFolder(folder);
    to_.EndFolder();
  });
}

}  // namespace lister
