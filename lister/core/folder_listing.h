#pragma once
// What the walk needs of one folder: its files and the subfolders it walks, read in one go.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder.h"

namespace lister {

struct FolderListing {
  std::vector<platform::Entry> files;       // every entry that is not a folder, listing order
  std::vector<platform::Entry> subfolders;  // folders and folder links, hidden ones left out
  std::vector<std::uint64_t> sizes;         // of `files`, when read with the listing
  bool sizesRead = false;
  std::shared_ptr<const platform::Folder> folder;  // kept only for sizes not read with it
};

/// Whether a subfolder of a listing is entered: a real folder. A link to a folder is shown as an
/// empty folder and never entered, so no walk can loop.
inline bool IsEntered(const platform::Entry& subfolder) {
  return subfolder.kind == platform::EntryKind::Folder;
}

/// Which entered subfolders (IsEntered) a run enters after all, asked with the subfolder and
/// its level (the root's subfolders are level 1). Empty: every one.
using EnterRule = std::function<bool(const platform::Entry& subfolder, std::size_t level)>;

/// The number of `listing`'s subfolders that are entered, at `level`, by `rule`.
std::size_t EnteredCount(const FolderListing& listing, const EnterRule& rule = {},
                         std::size_t level = 1);

/// Lists `folder` (a folder that cannot be read yields nothing) and sorts its entries into the
/// listing's two parts. With `withSizes` the files' sizes are read too, unless `cancelled`
/// turns true first.
FolderListing ReadListing(std::shared_ptr<const platform::Folder> folder, bool withSizes,
                          const std::atomic<bool>* cancelled = nullptr);

/// The size of file `index` of `listing`: the one read with it, else asked of its folder now.
std::uint64_t FileSize(const FolderListing& listing, std::size_t index);

}  // namespace lister
