#pragma once
// Windows attributes for fixture entries: hidden and system have no POSIX counterpart in the
// shared fixture helper.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace testing_support {

/// Adds `attributes` (FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, ...) to the entry at `path`.
inline void AddAttributes(const std::string& path, DWORD attributes) {
  const DWORD current = GetFileAttributesA(path.c_str());
  if (current == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesA(path.c_str(), (current & ~FILE_ATTRIBUTE_NORMAL) | attributes)) {
    throw std::runtime_error("fixture: attributes of " + path);
  }
}

}  // namespace testing_support
