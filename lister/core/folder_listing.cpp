/*
 * Reads one folder into a FolderListing: files go in one part, and the subfolders that are not
 * hidden or system go in the other. File sizes are read now or later through the kept folder.
 * FileSize serves a size from whichever of the two was used.
 */
#include "lister/core/folder_listing.h"

#include <algorithm>

namespace lister {

FolderListing ReadListing(std::shared_ptr<const platform::Folder> folder, bool withSizes,
                          const std::atomic<bool>* cancelled) {
  FolderListing listing;
  for (auto& e : folder->List()) {
    if (!e.IsFolder()) {
      listing.files.push_back(std::move(e));
    } else if (!e.hidden && !e.system) {
      listing.subfolders.push_back(std::move(e));
    }
  }
  if (withSizes) {
    listing.sizes.reserve(listing.files.size());
    for (const auto& file : listing.files) {
      if (cancelled && cancelled->load(std::memory_order_relaxed)) break;
      listing.sizes.push_back(folder->Info(file.name).size);
    }
    // If the read is cancelled partway, the sizes are only partial, so sizesRead stays false and
    // FileSize asks the folder instead.
    listing.sizesRead = listing.sizes.size() == listing.files.size();
  }
  // An open folder is a descriptor: a listing waiting its turn holds one only when it must.
  if (!listing.sizesRead && !listing.files.empty()) listing.folder = std::move(folder);
  return listing;
}

std::size_t EnteredCount(const FolderListing& listing, const EnterRule& rule, std::size_t level) {
  return static_cast<std::size_t>(std::count_if(
      listing.subfolders.begin(), listing.subfolders.end(),
      [&](const platform::Entry& e) { return IsEntered(e) && (!rule || rule(e, level)); }));
}

std::uint64_t FileSize(const FolderListing& listing, std::size_t index) {
  // Without sizes read up front, `folder` is still set whenever `files` is non-empty, so it can be
  // asked for the size now.
  if (listing.sizesRead) return listing.sizes[index];
  return listing.folder->Info(listing.files[index].name).size;
}

}  // namespace lister
