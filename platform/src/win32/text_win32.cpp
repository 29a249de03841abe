#include <windows.h>

#include <string>

#include "ansi.h"
#include "mask_glob.h"
#include "platform/text.h"

namespace platform {
namespace {

using detail::CharLength;
using detail::IsDefinedChar;

// A character a line can show as it is: printable ASCII, or a character the code page defines.
bool IsShowable(std::string_view text, std::size_t i, std::size_t length) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (length == 1 && byte < 0x80) return !IsControlChar(byte);
  return IsDefinedChar(text, i, length) && !IsBidiControl(DecodeChar(text, i).codePoint);
}

// Documents name the ANSI code page by the charset names Windows gives those pages.
std::string EncodingNameOf(UINT codePage) {
  switch (codePage) {
    case 936: return "GB2312";
    case 932: return "Shift_JIS";
    case 949: return "KS_C_5601-1987";
    case 950: return "Big5";
    case 65001: return "UTF-8";
    default: return "windows-" + std::to_string(codePage);
  }
}

}  // namespace

// One byte, one column: the fixed-pitch fonts of the double-byte code pages draw a double-byte
// character two columns wide, so byte counts line up on screen.
std::size_t DisplayWidth(std::string_view text) { return text.size(); }

bool IsDisplayable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (!IsShowable(text, i, length)) return false;
    i += length;
  }
  return true;
}

std::string DisplayText(std::string_view text) {
  if (IsDisplayable(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (IsShowable(text, i, length)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += '?';  // one byte at a time, so a control character after a stray lead byte shows too
      ++i;
    }
  }
  return out;
}

std::string_view TextEncodingName() {
  static const std::string name = EncodingNameOf(GetACP());
  return name;
}

std::string FromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  if (units <= 0) return {};
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

DecodedChar DecodeChar(std::string_view text, std::size_t i) {
  const std::size_t length = CharLength(text, i);
  wchar_t wide[2];
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data() + i,
                                        static_cast<int>(length), wide, 2);
  if (units != 1) return {};
  return {static_cast<std::int32_t>(wide[0]), length};
}

std::string_view ReplacementChar() { return "?"; }

std::size_t FindFirstChar(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (length == 1 && text[i] == c) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::size_t FindLastChar(std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (length == 1 && text[i] == c) found = i;
    i += length;
  }
  return found;
}

bool MatchesMask(std::string_view mask, std::string_view name) {
  if (mask.empty() || FindFirstChar(mask, '\\') != std::string_view::npos ||
      FindFirstChar(mask, '/') != std::string_view::npos) {
    return false;
  }
  if (mask == "*" || mask == "*.*") return true;
  return detail::GlobMatch(detail::UpperCodePoints(mask), detail::UpperCodePoints(name));
}

}  // namespace platform
