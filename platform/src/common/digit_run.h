#pragma once
// The number a run of decimal digits spells, compared without converting it (any length).
#include <cstddef>
#include <string_view>

namespace platform::detail {

constexpr bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

/// Compares the digit runs that start at text[i] and other[j] by value, moving both indices past
/// their runs (the unit is a byte or a UTF-16 unit): <0, 0 or >0.
template <class Text>
int CompareDigitRuns(const Text& a, std::size_t& i, const Text& b, std::size_t& j) {
  auto run = [](const Text& t, std::size_t& k) {
    while (k < t.size() && t[k] == '0') ++k;  // leading zeros do not change the value
    const std::size_t from = k;
    while (k < t.size() && IsDigit(static_cast<unsigned>(t[k]))) ++k;
    return from;
  };
  const std::size_t fromA = run(a, i);
  const std::size_t fromB = run(b, j);
  if (i - fromA != j - fromB) return i - fromA < j - fromB ? -1 : 1;
  for (std::size_t k = 0; k < i - fromA; ++k) {
    if (a[fromA + k] != b[fromB + k]) return a[fromA + k] < b[fromB + k] ? -1 : 1;
  }
  return 0;
}

}  // namespace platform::detail
