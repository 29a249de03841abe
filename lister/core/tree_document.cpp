#include "lister/core/tree_document.h"

#include "lister/core/percent_encoding.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

bool IsNonCharacter(std::int32_t cp) { return cp == 0xFFFE || cp == 0xFFFF; }

// The entity an ASCII byte takes inside a double-quoted attribute, "" when it stays as it is.
std::string_view AttributeEntity(unsigned char byte) {
  switch (byte) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    default: return byte < 0x20 ? platform::ReplacementChar() : std::string_view();
  }
}

// ASCII bytes kept as they are in an attribute (`text`) and in a link that is an attribute
// (`url`), for the scans below to pass over runs of them at once.
struct PlainBytes {
  bool text[0x80] = {};
  bool url[0x80] = {};
  constexpr PlainBytes() {
    for (int b = 0x20; b < 0x80; ++b) {
      const bool entity = b == '&' || b == '<' || b == '>' || b == '"';
      text[b] = !entity;
      url[b] = !entity && b != '%' && b != '#' && b != '?' && b != 0x7F;
    }
  }
};
constexpr PlainBytes kPlain;

// The end of the run of plain ASCII bytes of `text` from `i` on.
std::size_t PlainRunEnd(std::string_view text, std::size_t i, const bool (&plain)[0x80]) {
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || !plain[byte]) break;
    ++i;
  }
  return i;
}

}  // namespace

void AppendUrlAttribute(std::string& out, std::string_view path) {
  std::size_t kept = 0;
  const auto flush = [&](std::size_t upTo) { out.append(path.data() + kept, upTo - kept); };
  for (std::size_t i = 0; i < path.size();) {
    i = PlainRunEnd(path, i, kPlain.url);
    if (i == path.size()) break;
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x80) {
      const bool percent =
          byte == '%' || byte == '#' || byte == '?' || platform::IsControlChar(byte);
      const std::string_view entity = percent ? std::string_view() : AttributeEntity(byte);
      if (!percent && entity.empty()) {
        ++i;
        continue;
      }
      flush(i);
      percent ? AppendPercentEncoded(out, byte) : void(out.append(entity));
      kept = ++i;
      continue;
    }
    const auto ch = platform::DecodeChar(path, i);
    if (ch.length != 0 && !platform::IsControlChar(ch.codePoint) && !IsNonCharacter(ch.codePoint)) {
      i += ch.length;
      continue;
    }
    flush(i);
    const std::size_t len = ch.length == 0 ? 1 : ch.length;
    for (std::size_t k = 0; k < len; ++k)
      AppendPercentEncoded(out, static_cast<unsigned char>(path[i + k]));
    kept = i += len;
  }
  flush(path.size());
}

void AppendAttribute(std::string& out, std::string_view text) {
  // Runs of bytes that stay as they are go out in one piece; a walk writes millions of these.
  std::size_t kept = 0;
  const auto flush = [&](std::size_t upTo) { out.append(text.data() + kept, upTo - kept); };
  for (std::size_t i = 0; i < text.size();) {
    i = PlainRunEnd(text, i, kPlain.text);
    if (i == text.size()) break;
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
    const auto ch = platform::DecodeChar(text, i);
    if (ch.length != 0 && !IsNonCharacter(ch.codePoint)) {
      i += ch.length;
      continue;
    }
    flush(i);
    out.append(platform::ReplacementChar());
    kept = i += ch.length == 0 ? 1 : ch.length;
  }
  flush(text.size());
}

namespace {
// ` Type="NAME"` for an entry that is not plain; nothing for one that is.
void AppendTypeAttribute(std::string& out, platform::EntryType type) {
  if (type == platform::EntryType::Plain) return;
  out.append(" Type=\"").append(EntryTypeName(type)).append("\"");
}

// The rest of a file node after its link: the Text attribute and the end of the line.
void AppendFileText(std::string& out, std::string_view name, std::string_view sizeText,
                    platform::EntryType type) {
  out.append("\" Text=\"");
  AppendAttribute(out, name);
  AppendAttribute(out, sizeText);
  out.append(" \"");
  AppendTypeAttribute(out, type);
  out.append("/> ");
}
}  // namespace

std::string_view EntryTypeName(platform::EntryType type) {
  switch (type) {
    case platform::EntryType::Link: return "link";
    case platform::EntryType::Fifo: return "fifo";
    case platform::EntryType::Socket: return "socket";
    case platform::EntryType::CharDevice: return "char";
    case platform::EntryType::BlockDevice: return "block";
    case platform::EntryType::Plain: break;
  }
  return "";
}

std::string_view DocumentDeclarationLine() {
  static const std::string line =
      "<?xml version=\"1.0\" encoding=\"" + std::string(platform::TextEncodingName()) + "\"?>";
  return line;
}

void FolderOpenLine(std::string& out, std::string_view path, platform::EntryType type) {
  out.assign("<Tree Text=\"");
  AppendAttribute(out, path);
  out.append(" \" Expanded=\"true\"");
  AppendTypeAttribute(out, type);
  out.append("> ");
}

void AddFolderSize(std::string& startTag, std::uint64_t bytes) {
  const std::size_t close = startTag.rfind('>');
  if (close == std::string::npos) return;
  startTag.insert(close, " Size=\"" + std::to_string(bytes) + "\"");
}

std::string FileUrlStem(std::string_view folderPath) {
  std::string stem;
  AssignFileUrlStem(stem, folderPath);
  return stem;
}

void AssignFileUrlStem(std::string& out, std::string_view folderPath) {
  out.assign("File://");
  // The folder and its separator, as Join(folderPath, "") gives them, encoded piece by piece.
  AppendUrlAttribute(out, folderPath);
  if (folderPath.empty() ||
      platform::FindLastChar(folderPath, platform::kSeparator) != folderPath.size() - 1) {
    AppendUrlAttribute(out, std::string_view(&platform::kSeparator, 1));
  }
}

void FileNodeLineUnder(std::string& out, std::string_view urlStem, std::string_view name,
                       std::string_view sizeText, platform::EntryType type) {
  out.assign("<Tree target=\"_blank\" URL=\"");
  out.append(urlStem);
  AppendUrlAttribute(out, name);
  AppendFileText(out, name, sizeText, type);
}

}  // namespace lister
