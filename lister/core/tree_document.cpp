#include "lister/core/tree_document.h"

#include "platform/text.h"

namespace lister {
namespace {

bool IsNonCharacter(std::int32_t cp) { return cp == 0xFFFE || cp == 0xFFFF; }

bool IsControl(std::int32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

void AppendPercent(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

void AppendAttribute(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: byte < 0x20 ? out.append(platform::ReplacementChar()) : out.append(1, c);
      }
      ++i;
      continue;
    }
    // A character of the narrow encoding: UTF-8 here, the ANSI code page on Windows.
    const auto ch = platform::DecodeChar(text, i);
    if (ch.length == 0 || IsNonCharacter(ch.codePoint)) {
      out.append(platform::ReplacementChar());
      i += ch.length == 0 ? 1 : ch.length;
    } else {
      out.append(text.substr(i, ch.length));
      i += ch.length;
    }
  }
}

std::string FileUrl(std::string_view path) {
  std::string out = "File://";
  out.reserve(out.size() + path.size() + 8);
  for (std::size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x80) {
      if (byte == '%' || byte == '#' || byte == '?' || IsControl(byte)) {
        AppendPercent(out, byte);
      } else {
        out += path[i];
      }
      ++i;
      continue;
    }
    const auto ch = platform::DecodeChar(path, i);
    const std::size_t len = ch.length == 0 ? 1 : ch.length;
    if (ch.length == 0 || IsControl(ch.codePoint) || IsNonCharacter(ch.codePoint)) {
      for (std::size_t k = 0; k < len; ++k)
        AppendPercent(out, static_cast<unsigned char>(path[i + k]));
    } else {
      out.append(path.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string_view DocumentDeclarationLine() {
  static const std::string line =
      "<?xml version=\"1.0\" encoding=\"" + std::string(platform::TextEncodingName()) + "\"?>";
  return line;
}

void FolderOpenLine(std::string& out, std::string_view path) {
  out.assign("<Tree Text=\"");
  AppendAttribute(out, path);
  out.append(" \" Expanded=\"true\"> ");
}

void FileNodeLine(std::string& out, std::string_view filePath, std::string_view name,
                  std::string_view sizeText) {
  out.assign("<Tree target=\"_blank\" URL=\"");
  AppendAttribute(out, FileUrl(filePath));
  out.append("\" Text=\"");
  AppendAttribute(out, name);
  AppendAttribute(out, sizeText);
  out.append(" \"/> ");
}

}  // namespace lister
