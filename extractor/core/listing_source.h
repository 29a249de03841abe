#pragma once
// Where the extraction takes the folders of a walk from.
#include <memory>

#include "extractor/core/listing.h"

namespace extractor {

/// Hands out the folders of a walk in depth-first order: the root first, then, each time the
/// writer reaches a folder it enters, that folder. Every entry IsEntered() picks gives exactly
/// one listing, in the order the writer meets them.
class ListingSource {
 public:
  virtual ~ListingSource() = default;
  /// The next folder, or nothing when the walk is over.
  virtual std::shared_ptr<const Listing> Next() = 0;
};

}  // namespace extractor
