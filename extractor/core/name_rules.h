#pragma once
// The rules that turn an entry's path into the text of its line.
#include <string_view>

namespace extractor {

/// The part of `text` after its last `separator` (all of `text` when it has none). The search
/// is character-aware: a byte inside a multi-byte character never counts as the separator.
std::string_view NameOf(std::string_view text, char separator);

/// `text` without the extension of its last component: the part from that component's last
/// "." to the end goes, the "." with it. A component without a ".", or whose only "." is its
/// first character (".profile"), keeps its whole text, so no real file ever becomes an empty
/// line; folder parts before the last `separator` are never cut, whatever dots they hold.
std::string_view RemoveExtension(std::string_view text, char separator);

}  // namespace extractor
