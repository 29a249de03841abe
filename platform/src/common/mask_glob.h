#pragma once
// The wildcard matcher both text backends share; each one decodes and upper-cases characters
// by its own encoding's rules first.
#include <cstdint>
#include <vector>

namespace platform::detail {

/// Windows wildcard match over upper-cased characters: "*" any run, "?" one character; a mask
/// ending in ".*" also matches a name without an extension ("FOO.*" matches "FOO"), and one
/// ending in "." also matches, without that dot, a name holding no dot ("*." matches "README",
/// not "A.TXT").
bool GlobMatch(std::vector<std::int32_t> mask, const std::vector<std::int32_t>& name);

}  // namespace platform::detail
