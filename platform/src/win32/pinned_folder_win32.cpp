// Windows keeps the data folder by its path: the roaming profile is the user's alone.
#include <cstdio>

#include "platform/paths.h"
#include "platform/pinned_folder.h"

namespace platform {

std::optional<PinnedFolder> PinnedFolder::Open(const std::string& path, std::string*) {
  return PinnedFolder(path, -1);
}

PinnedFolder::~PinnedFolder() = default;
PinnedFolder::PinnedFolder(PinnedFolder&& other) noexcept = default;
PinnedFolder& PinnedFolder::operator=(PinnedFolder&& other) noexcept = default;

std::string PinnedFolder::Recheck() const { return {}; }

bool PinnedFolder::Holds(const std::string& name) const { return Exists(Join(path_, name)); }

void PinnedFolder::Remove(const std::string& name) const { std::remove(Join(path_, name).c_str()); }

}  // namespace platform
