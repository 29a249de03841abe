/*
 * Shortens text to fit a number of screen columns, cutting only between whole characters and
 * ending with an ellipsis; a column count of 0 means no limit.
 */
#include "platform/text.h"

namespace platform {

std::string ShortDisplayText(std::string_view text, std::size_t columns) {
  std::string shown = DisplayText(text);
  if (columns == 0 || DisplayWidth(shown) <= columns) return shown;
  std::string out;
  std::size_t width = 0;
  for (std::size_t i = 0; i < shown.size();) {
    const DecodedChar ch = DecodeChar(shown, i);
    const std::size_t length = ch.length == 0 ? 1 : ch.length;
    const std::string_view piece(shown.data() + i, length);
    const std::size_t w = DisplayWidth(piece);
    // One column is kept for the ellipsis: with 5 columns, characters filling at most 4 are kept.
    if (width + w > columns - 1) break;
    out.append(piece);
    width += w;
    i += length;
  }
  return out + FromUtf8("\u2026");
}

}  // namespace platform
