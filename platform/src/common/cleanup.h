#pragma once
// The names an interrupt must remove: twins with a name, targets created empty ahead of their
// content, scratch folders. Every change to the set, and every step that turns a twin into its
// target, happens under CleanupLock(), which the interrupt takes before it removes anything, so
// it never removes a file that has just become an output.
#include <mutex>
#include <string>

namespace platform::detail {

std::mutex& CleanupLock();

/// Adds `path` (a file, or with `folder` a whole folder); returns its key. Lock held.
int AddRemoval(std::string path, bool folder);
/// Drops the entry `key` (a negative key is ignored). Lock held.
void DropRemoval(int key);
/// Removes every entry's file or folder. Lock held; used by the interrupt only.
void RemoveAll();

}  // namespace platform::detail
