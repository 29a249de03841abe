#pragma once
// Text services: display width, display form of raw names, the Windows wildcard match.
// Narrow text is UTF-8 on POSIX and in the system's ANSI code page on Windows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// Columns `text` takes in a fixed-pitch pane: wide and fullwidth characters 2, others 1;
/// a character shown as a mark (IsShownAsMark) and each byte that is not valid UTF-8 count 1.
/// On Windows the byte count: a double-byte character is two columns in the fixed-pitch fonts
/// of those code pages.
std::size_t DisplayWidth(std::string_view text);

/// True for a control character: C0 (below U+0020), DEL (U+007F) and C1 (U+0080 to U+009F).
/// A line shows one as "?", and a file link percent-encodes it.
constexpr bool IsControlChar(std::int32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0);
}

/// True for a bidirectional formatting character (U+202A to U+202E, U+2066 to U+2069, U+200E,
/// U+200F, U+061C): it reorders the characters around it, so that a name reads as another.
constexpr bool IsBidiControl(std::int32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x200E ||
         codePoint == 0x200F || codePoint == 0x061C;
}

/// True for a character that a line shows as "?" in one column: a control character or a
/// bidirectional formatting character. Documents and file links keep them as they are.
constexpr bool IsShownAsMark(std::int32_t codePoint) {
  return IsControlChar(codePoint) || IsBidiControl(codePoint);
}

/// `text` as a line of text can show it: characters shown as a mark (IsShownAsMark) become "?",
/// each byte that is not valid UTF-8 becomes U+FFFD. Valid text comes back unchanged.
/// On Windows a lead byte without a valid trail byte becomes "?" too, so the result has as
/// many bytes as `text`.
std::string DisplayText(std::string_view text);

/// DisplayText(text) cut to at most `columns` columns (DisplayWidth) at a whole character, with
/// "…" (which takes one of the columns) when something was cut: a volume's label, which the
/// system lets be long, beside the mount point it must not push out of view.
std::string ShortDisplayText(std::string_view text, std::size_t columns);

/// True when `text` needs no change to be shown (valid UTF-8, or valid in the ANSI code page
/// on Windows, without a character shown as a mark).
bool IsDisplayable(std::string_view text);

/// The name of the encoding narrow text is written in, as a document declares it: "UTF-8" on
/// POSIX; on Windows the ANSI code page's name, "GB2312" for code page 936.
std::string_view TextEncodingName();

/// Byte position of the first (last) character `c` in `text`, or npos. Only whole characters
/// count: a byte inside a multi-byte character never matches, whatever its value (in code page
/// 936 the trail byte of a double-byte character can be 0x5C, the backslash).
std::size_t FindFirstChar(std::string_view text, char c);
std::size_t FindLastChar(std::string_view text, char c);

/// Windows wildcard match of a file name: "*" any run, "?" one character, case-insensitive,
/// "*.*" (and any mask ending in ".*") also matching names without a dot, and "*." (any mask
/// ending in ".") matching the names without a dot only. A mask holding a
/// separator ("/"; on Windows also "\\"), or an empty mask, matches nothing.
bool MatchesMask(std::string_view mask, std::string_view name);

/// Text written in the sources (UTF-8), such as a glyph or a label, in the narrow encoding:
/// unchanged on POSIX; on Windows converted to the ANSI code page, where a character the code
/// page lacks becomes "?".
std::string FromUtf8(std::string_view utf8);

/// One character of narrow text: its code point and its length in bytes; length 0 when the
/// byte it starts at begins no character of the encoding (that byte alone is then the unit).
struct DecodedChar {
  std::int32_t codePoint = 0;
  std::size_t length = 0;
};

/// The character at byte `i` of `text` (`i` below `text.size()`): strict UTF-8 on POSIX (no
/// overlong forms, no surrogates, nothing above U+10FFFF); on Windows a character the ANSI code
/// page defines, one byte or a lead and a trail byte.
DecodedChar DecodeChar(std::string_view text, std::size_t i);

/// What a text document writes for a byte that begins no character: U+FFFD in UTF-8; "?" in an
/// ANSI code page, which has no U+FFFD.
std::string_view ReplacementChar();

}  // namespace platform
