#pragma once
// UTF-8 decoding shared by the text rules of this library.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <utf8proc.h>

namespace platform::detail {

/// Code point value given to a byte that is not part of valid UTF-8: above every character,
/// distinct per byte.
inline constexpr std::int32_t kInvalidBase = 0x110000;

/// Decodes the character at `text[i]` and advances `i` past it. A byte that does not start a
/// valid sequence gives kInvalidBase + byte and advances by one.
inline std::int32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) {
    ++i;
    return byte;
  }
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                  static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  if (n <= 0) {
    ++i;
    return kInvalidBase + byte;
  }
  i += static_cast<std::size_t>(n);
  return cp;
}

inline bool IsInvalid(std::int32_t cp) { return cp >= kInvalidBase; }

/// Simple (one-to-one) upper-casing; invalid bytes stay as they are.
inline std::int32_t Upper(std::int32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  if (IsInvalid(cp)) return cp;
  return utf8proc_toupper(cp);
}

}  // namespace platform::detail
