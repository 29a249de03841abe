#pragma once
// Narrow text in the ANSI code page: character boundaries and conversion, as the system's code
// page tables define them. In a double-byte code page (936 and its kin) a lead byte and the
// byte after it form one character, and that trail byte may have any value from 0x40 up,
// the backslash's 0x5C included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

/// Bytes the character at `text[i]` takes: 2 for a lead byte whose next byte completes a
/// character of the code page, else 1. `i` must be below `text.size()`.
std::size_t CharLength(std::string_view text, std::size_t i);

/// True when the `length` bytes at `text[i]` form one character the code page defines.
bool IsDefinedChar(std::string_view text, std::size_t i, std::size_t length);

/// `text` converted to UTF-16; bytes the code page does not define come out as the system's
/// default character.
std::wstring ToWide(std::string_view text);

/// The characters of `text` as code points after the system's simple upper-casing.
std::vector<std::int32_t> UpperCodePoints(std::string_view text);

}  // namespace platform::detail
