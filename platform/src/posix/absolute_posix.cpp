/*
 * Makes a path absolute by text alone: a relative path goes after the current folder, empty and
 * "." parts drop out, and ".." removes the part before it without rising above the root.
 */
#include <vector>

#include "platform/paths.h"

namespace platform {

std::string Absolute(std::string_view path) {
  std::string base = (!path.empty() && path.front() == kSeparator) ? "" : CurrentFolder();
  std::vector<std::string_view> parts;
  auto addParts = [&parts](std::string_view text) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t next = text.find(kSeparator, pos);
      if (next == std::string_view::npos) next = text.size();
      const auto part = text.substr(pos, next - pos);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      pos = next + 1;
    }
  };
  addParts(base);
  addParts(path);
  std::string out;
  for (const auto part : parts) {
    out += kSeparator;
    out.append(part);
  }
  // With no parts left, as for "/.." or "/", the result is the root itself.
  return out.empty() ? std::string(1, kSeparator) : out;
}

}  // namespace platform
