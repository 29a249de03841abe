#pragma once
// A glyph, or any UTF-8 text of the engine, as the window's edits hold it.
#include <QString>
#include <string_view>

inline QString GlyphText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
