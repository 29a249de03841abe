#include "cleanup.h"

#include <map>

#include "file_backend.h"
#include "platform/interrupt.h"

namespace platform {
namespace detail {
namespace {

// Ordered by key: removals run latest first, so files registered inside a folder go before the
// folder itself.
std::map<int, std::function<void()>>& Entries() {
  static std::map<int, std::function<void()>> entries;
  return entries;
}

}  // namespace

std::mutex& CleanupLock() {
  static std::mutex lock;
  return lock;
}

int AddRemoval(std::function<void()> remove) {
  static int next = 0;
  Entries().emplace(next, std::move(remove));
  return next++;
}

void DropRemoval(int key) {
  if (key >= 0) Entries().erase(key);
}

void RemoveAll() {
  for (auto entry = Entries().rbegin(); entry != Entries().rend(); ++entry) entry->second();
  Entries().clear();
}

}  // namespace detail

ScopedRemoval::ScopedRemoval(std::string folder) {
  const std::lock_guard<std::mutex> guard(detail::CleanupLock());
  key_ = detail::AddRemoval([folder = std::move(folder)] { detail::RemovePath(folder, true); });
}

ScopedRemoval::~ScopedRemoval() {
  const std::lock_guard<std::mutex> guard(detail::CleanupLock());
  detail::DropRemoval(key_);
}

}  // namespace platform
