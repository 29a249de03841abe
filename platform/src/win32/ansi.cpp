/*
 * Helpers for text in the Windows ANSI code page (CP_ACP): the byte length of a character under
 * double-byte code pages, conversion to UTF-16, and upper-cased code points for mask matching.
 */
#include "ansi.h"

#include <windows.h>

namespace platform::detail {

bool IsDefinedChar(std::string_view text, std::size_t i, std::size_t length) {
  wchar_t wide[2];
  // MB_ERR_INVALID_CHARS makes the conversion fail on an undefined sequence. Only a result of
  // exactly one UTF-16 unit counts as a defined character.
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data() + i,
                             static_cast<int>(length), wide, 2) == 1;
}

std::size_t CharLength(std::string_view text, std::size_t i) {
  // A lead byte at the very end of the text, or one whose pair is undefined, counts as one byte.
  if (!IsDBCSLeadByte(static_cast<BYTE>(text[i])) || i + 1 >= text.size()) return 1;
  return IsDefinedChar(text, i, 2) ? 2 : 1;
}

std::wstring ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // never more UTF-16 units than bytes
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), size);
  // A failed conversion gives an empty string.
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

std::vector<std::int32_t> UpperCodePoints(std::string_view text) {
  std::wstring wide = ToWide(text);
  std::vector<std::int32_t> out;
  if (wide.empty()) return out;
  std::wstring upper(wide.size(), L'\0');
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                              static_cast<int>(wide.size()), upper.data(),
                              static_cast<int>(upper.size()), nullptr, nullptr, 0);
  // The upper-cased text is used only when its length matches the input. Otherwise the text is
  // kept as it was.
  if (n == static_cast<int>(wide.size())) wide = std::move(upper);
  out.reserve(wide.size());
  for (std::size_t k = 0; k < wide.size(); ++k) {
    const auto unit = static_cast<std::int32_t>(wide[k]);
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && k + 1 < wide.size() &&
                      wide[k + 1] >= 0xDC00 && wide[k + 1] < 0xE000;
    if (pair) {
      // Joins a surrogate pair into one code point. For example, D83D DE00 gives 0x10000 + (0x3D
      // << 10) + 0x200 = 0x1F600. A lone surrogate is kept as its own unit.
      out.push_back(0x10000 + ((unit - 0xD800) << 10) +
                    (static_cast<std::int32_t>(wide[++k]) - 0xDC00));
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace platform::detail
