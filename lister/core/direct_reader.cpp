#include "lister/core/direct_reader.h"

namespace lister {

FolderListing DirectReader::List() {
  // Sizes are asked for file by file, when each line is drawn.
  FolderListing listing = ReadListing(std::move(current_), false);
  trail_.Expect(EnteredCount(listing, rule_, trail_.Depth()));
  return listing;
}

}  // namespace lister
