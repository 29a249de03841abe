#pragma once
// The common start of two texts, compared many bytes at a time: the pane compares every line a
// run appends with the line before it, and the lines of a tree share their glyph prefixes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pane {

/// Length in bytes of the common start of `a` and `b`.
inline std::size_t MatchingBytes(std::string_view a, std::string_view b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t n = 0;
#ifdef __SSE2__
  for (; n + 16 <= limit; n += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + n));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    if (same != 0xFFFF) return n + static_cast<std::size_t>(std::countr_zero(~same));
  }
#endif
  for (; n + sizeof(std::uint64_t) <= limit; n += sizeof(std::uint64_t)) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data() + n, sizeof x);
    std::memcpy(&y, b.data() + n, sizeof y);
    if (x == y) continue;
    // The first byte that differs is the first one in memory.
    const std::uint64_t diff = x ^ y;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                               : std::countl_zero(diff);
    return n + static_cast<std::size_t>(bit) / 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

/// MatchingBytes cut back so that it ends between two UTF-8 characters of `a`.
inline std::size_t CommonStart(std::string_view a, std::string_view b) {
  std::size_t n = MatchingBytes(a, b);
  while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace pane
