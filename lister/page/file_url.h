#pragma once
// Turning a file URL, or a reference without a scheme, into the local path it names.
#include <optional>
#include <string>
#include <string_view>

namespace lister {

/// The local path `reference` names, %-escapes decoded. A file URL ("file:" in any case) with
/// no host or "localhost" gives its path, which is absolute; a reference without a scheme gives
/// its path as written, which may be relative. Characters a URL may not hold (a space, a
/// letter beyond ASCII, a '%' that starts no escape) stand for themselves, as in a plain path.
/// nullopt for any other scheme, another machine's host, a user or port, a query or fragment,
/// an escaped NUL, or no path at all.
std::optional<std::string> LocalPathOf(std::string_view reference);

}  // namespace lister
