#include "lister/core/tree_document.h"

#include <array>

#include "lister/core/utf8_char.h"
#include "platform/text.h"

namespace lister {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsNonCharacter(std::int32_t cp) { return cp == 0xFFFE || cp == 0xFFFF; }

bool IsControl(std::int32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

// The entity each ASCII byte takes inside a double-quoted attribute, "" when it stays as it
// is: a table, since it is asked for every byte of every line of the document.
constexpr std::array<std::string_view, 0x80> MakeEntityTable() {
  std::array<std::string_view, 0x80> table{};
  for (std::size_t b = 0; b < 0x20; ++b) table[b] = kReplacement;
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&quot;";
  table['\t'] = "&#9;";
  table['\n'] = "&#10;";
  table['\r'] = "&#13;";
  return table;
}
constexpr auto kEntities = MakeEntityTable();

std::string_view AttributeEntity(unsigned char byte) { return kEntities[byte]; }

void AppendPercent(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The link of `path` with "%", "#", "?", controls, non-characters and invalid bytes
// percent-encoded; `attribute`: also the four attribute entities for "&", "<", ">", quote.
void AppendUrl(std::string& out, std::string_view path, bool attribute) {
  std::size_t kept = 0;
  const auto flush = [&](std::size_t upTo) { out.append(path.data() + kept, upTo - kept); };
  for (std::size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x80) {
      const bool percent = byte == '%' || byte == '#' || byte == '?' || IsControl(byte);
      const std::string_view entity =
          percent || !attribute ? std::string_view() : AttributeEntity(byte);
      if (!percent && entity.empty()) {
        ++i;
        continue;
      }
      flush(i);
      percent ? AppendPercent(out, byte) : void(out.append(entity));
      kept = ++i;
      continue;
    }
    const auto ch = detail::DecodeUtf8(path, i);
    if (ch.length != 0 && !IsControl(ch.codePoint) && !IsNonCharacter(ch.codePoint)) {
      i += ch.length;
      continue;
    }
    flush(i);
    const std::size_t len = ch.length == 0 ? 1 : ch.length;
    for (std::size_t k = 0; k < len; ++k)
      AppendPercent(out, static_cast<unsigned char>(path[i + k]));
    kept = i += len;
  }
  flush(path.size());
}

}  // namespace

void AppendAttribute(std::string& out, std::string_view text) {
  // Runs of bytes that stay as they are go out in one piece; a walk writes millions of these.
  std::size_t kept = 0;
  const auto flush = [&](std::size_t upTo) { out.append(text.data() + kept, upTo - kept); };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      const std::string_view entity = AttributeEntity(byte);
      if (entity.empty()) {
        ++i;
        continue;
      }
      flush(i);
      out.append(entity);
      kept = ++i;
      continue;
    }
    const auto ch = detail::DecodeUtf8(text, i);
    if (ch.length != 0 && !IsNonCharacter(ch.codePoint)) {
      i += ch.length;
      continue;
    }
    flush(i);
    out.append(kReplacement);
    kept = i += ch.length == 0 ? 1 : ch.length;
  }
  flush(text.size());
}

void AppendUrlAttribute(std::string& out, std::string_view path) { AppendUrl(out, path, true); }

namespace {
// The rest of a file node after its link: the Text attribute and the end of the line.
void AppendFileText(std::string& out, std::string_view name, std::string_view sizeText) {
  out.append("\" Text=\"");
  AppendAttribute(out, name);
  AppendAttribute(out, sizeText);
  out.append(" \"/> ");
}
}  // namespace

std::string FileUrl(std::string_view path) {
  std::string out = "File://";
  AppendUrl(out, path, false);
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

std::string FileUrlStem(std::string_view folderPath) {
  std::string stem = "File://";
  AppendUrlAttribute(stem, folderPath);
  if (folderPath.empty() || folderPath.back() != '/') stem += '/';
  return stem;
}

void FileNodeLineUnder(std::string& out, std::string_view urlStem, std::string_view name,
                       std::string_view sizeText) {
  out.assign("<Tree target=\"_blank\" URL=\"");
  out.append(urlStem);
  AppendUrlAttribute(out, name);
  AppendFileText(out, name, sizeText);
}

void FileNodeLine(std::string& out, std::string_view filePath, std::string_view name,
                  std::string_view sizeText) {
  out.assign("<Tree target=\"_blank\" URL=\"File://");
  AppendUrlAttribute(out, filePath);
  AppendFileText(out, name, sizeText);
}

}  // namespace lister
