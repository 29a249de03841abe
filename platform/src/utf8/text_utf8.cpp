/*
 * UTF-8 text rules for display width, display-safe copies, character decoding and name masks.
 * Printable ASCII takes a fast path with no decoding. Each byte that is not valid UTF-8 counts as
 * one column and shows as U+FFFD. Characters that IsShownAsMark selects show as '?'.
 */
#include "platform/text.h"

#include <vector>

#include "mask_glob.h"
#include "utf8.h"

namespace platform {

using detail::IsInvalid;
using detail::NextCodePoint;

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {  // the common case, without decoding
      ++width;
      ++i;
      continue;
    }
    const auto cp = NextCodePoint(text, i);
    if (IsInvalid(cp) || IsShownAsMark(cp)) {
      ++width;
    } else {
      // utf8proc gives 2 for East Asian wide characters, so "ab" followed by U+4E2D gives 1 + 1 +
      // 2 = 4. A negative width counts as 1.
      const int w = utf8proc_charwidth(cp);
      width += static_cast<std::size_t>(w < 0 ? 1 : w);
    }
  }
  return width;
}

bool IsDisplayable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    const auto cp = NextCodePoint(text, i);
    if (IsInvalid(cp) || IsShownAsMark(cp)) return false;
  }
  return true;
}

std::string DisplayText(std::string_view text) {
  // Text with nothing to replace is returned as a plain copy.
  if (IsDisplayable(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const auto cp = NextCodePoint(text, i);
    if (IsInvalid(cp)) {
      // Each invalid byte becomes a three-byte U+FFFD, so out can grow past its reserve.
      out += "\xEF\xBF\xBD";
    } else if (IsShownAsMark(cp)) {
      out += '?';
    } else {
      // A valid character is copied as its original bytes, not re-encoded.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string_view TextEncodingName() { return "UTF-8"; }

// Text is already UTF-8, so no conversion is needed.
std::string FromUtf8(std::string_view utf8) { return std::string(utf8); }

DecodedChar DecodeChar(std::string_view text, std::size_t i) {
  const std::size_t start = i;
  const auto cp = NextCodePoint(text, i);
  // An invalid byte gives a default DecodedChar. Otherwise the second field is the character's
  // length in bytes.
  if (IsInvalid(cp)) return {};
  return {cp, i - start};
}

std::string_view ReplacementChar() { return "\xEF\xBF\xBD"; }

// In UTF-8 no byte of a multi-byte character is below 0x80, so a plain byte search is exact.
std::size_t FindFirstChar(std::string_view text, char c) { return text.find(c); }
std::size_t FindLastChar(std::string_view text, char c) { return text.rfind(c); }

namespace {

std::vector<std::int32_t> UpperCodePoints(std::string_view text) {
  std::vector<std::int32_t> out;
  out.reserve(text.size());
  // An invalid byte keeps its own value above every character, so it matches only the same byte.
  for (std::size_t i = 0; i < text.size();) out.push_back(detail::Upper(NextCodePoint(text, i)));
  return out;
}

}  // namespace

bool MatchesMask(std::string_view mask, std::string_view name) {
  // An empty mask or one containing a slash matches nothing.
  if (mask.empty() || mask.find('/') != std::string_view::npos) return false;
  // "*" and "*.*" match every name, including names without a dot.
  if (mask == "*" || mask == "*.*") return true;
  return detail::GlobMatch(UpperCodePoints(mask), UpperCodePoints(name));
}

}  // namespace platform
