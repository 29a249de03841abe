#include "cleanup.h"

#include <map>

#include "file_backend.h"
#include "platform/interrupt.h"

namespace platform {
namespace detail {
namespace {

struct Removal {
  std::string path;
  bool folder;
};

// Ordered by key, so files registered inside a folder go before the folder itself.
std::map<int, Removal>& Entries() {
  static std::map<int, Removal> entries;
  return entries;
}

}  // namespace

std::mutex& CleanupLock() {
  static std::mutex lock;
  return lock;
}

int AddRemoval(std::string path, bool folder) {
  static int next = 0;
  Entries().emplace(next, Removal{std::move(path), folder});
  return next++;
}

void DropRemoval(int key) {
  if (key >= 0) Entries().erase(key);
}

void RemoveAll() {
  for (const auto& [key, removal] : Entries()) {
    RemovePath(removal.path, removal.folder);
  }
  Entries().clear();
}

}  // namespace detail

ScopedRemoval::ScopedRemoval(std::string folder) {
  const std::lock_guard<std::mutex> guard(detail::CleanupLock());
  key_ = detail::AddRemoval(std::move(folder), true);
}

ScopedRemoval::~ScopedRemoval() {
  const std::lock_guard<std::mutex> guard(detail::CleanupLock());
  detail::DropRemoval(key_);
}

}  // namespace platform
