#pragma once
// What an interrupt must remove: twins with a name, targets created empty ahead of their
// content, scratch folders. Each entry is a removal of its own, which checks, when it runs, that
// what it removes is still what this process made. Every change to the set, and every step that
// turns a twin into its target, happens under CleanupLock(), which the interrupt takes before it
// removes anything, so it never removes a file that has just become an output.
#include <functional>
#include <mutex>
#include <string>

namespace platform::detail {

std::mutex& CleanupLock();

/// Adds `remove`, which the interrupt runs; returns its key. Lock held.
int AddRemoval(std::function<void()> remove);
/// Drops the entry `key` (a negative key is ignored). Lock held.
void DropRemoval(int key);
/// Runs every entry's removal, latest first. Lock held; used by the interrupt only.
void RemoveAll();

}  // namespace platform::detail
