#pragma once
// A line's glyph prefix put together from the pieces the walk draws it with: the columns of the
// walk's root (up to its first separator), extended by each name below it as the walk enters
// that folder, then the prefix's end.
#include <string>
#include <string_view>

#include "lister/core/prefix.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace walk_prefix {

inline std::string Prefix(std::string_view path, lister::PrefixMode mode,
                          const lister::Glyphs& glyphs) {
  if (path.empty()) return {};
  const lister::Glyphs shown = lister::ShownGlyphs(glyphs);
  std::string out;
  const std::size_t first = platform::FindFirstChar(path, platform::kSeparator);
  std::size_t start = first == std::string_view::npos ? path.size() : first + 1;
  lister::AppendColumns(out, path.substr(0, start), shown);
  while (start < path.size()) {
    // A name's piece starts with its separator, but the first one below the root.
    const std::size_t from = start + (path[start] == platform::kSeparator ? 1 : 0);
    const std::size_t next = platform::FindFirstChar(path.substr(from), platform::kSeparator);
    const std::size_t end = next == std::string_view::npos ? path.size() : from + next;
    lister::AppendColumns(out, path.substr(start, end - start), shown);
    start = end;
  }
  lister::AppendPrefixEnd(out, lister::LastNameWidth(path), mode, shown);
  return out;
}

}  // namespace walk_prefix
