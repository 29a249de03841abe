#pragma once
// The folders on the way from a walk's root down to one folder, by identity, for walks that
// follow links: a folder whose identity is already on the way is a loop, shown and not entered.
// A folder reached along two different ways is no loop and is walked along each. Each folder's
// step is made where the folder is read and shared with the steps below it, immutable, so
// readers on any thread ask without a lock.
#include <memory>

#include "platform/file_reader.h"

namespace platform {

class WayDown {
 public:
  using Ptr = std::shared_ptr<const WayDown>;

  /// The way to folder `id` below the way `up` (null for the walk's root).
  static Ptr Step(Ptr up, const FileId& id) {
    return std::make_shared<const WayDown>(std::move(up), id);
  }

  /// Whether folder `id` is on this way: this folder or one above it.
  bool Holds(const FileId& id) const {
    for (const WayDown* step = this; step; step = step->up_.get()) {
      if (step->id_ == id) return true;
    }
    return false;
  }

  WayDown(Ptr up, const FileId& id) : up_(std::move(up)), id_(id) {}

 private:
  Ptr up_;
  FileId id_;
};

}  // namespace platform
