#include "lister/page/file_url.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <cstring>
#include <memory>

namespace lister {
namespace {

struct UriFree {
  void operator()(xmlURIPtr uri) const { xmlFreeURI(uri); }
};

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUrlCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

// `text` with every byte a URL may not hold %-escaped, so that a plain path parses as the
// reference it reads as; escapes already there are kept.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool escape = c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
    if (IsUrlCharacter(c) || escape) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

bool SameLetters(const char* text, std::string_view lower) {
  if (std::strlen(text) != lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> LocalPathOf(std::string_view reference) {
  const std::string escaped = Escaped(reference);
  // Raw: the path keeps its escapes, so that an escaped NUL can be told from the end.
  const std::unique_ptr<xmlURI, UriFree> uri(xmlParseURIRaw(escaped.c_str(), 1));
  if (!uri || !uri->path || uri->opaque || uri->query || uri->fragment || uri->user ||
      uri->port > 0) {
    return std::nullopt;
  }
  const bool file = uri->scheme && SameLetters(uri->scheme, "file");
  if (uri->scheme && !file) return std::nullopt;
  if (uri->server && *uri->server && !SameLetters(uri->server, "localhost")) return std::nullopt;
  const std::string_view raw = uri->path;
  std::size_t escapes = 0;
  for (const char c : raw) escapes += c == '%';
  char* decoded = xmlURIUnescapeString(raw.data(), static_cast<int>(raw.size()), nullptr);
  if (!decoded) return std::nullopt;
  std::string path = decoded;
  xmlFree(decoded);
  // Each escape is three bytes for one; a shorter path met a NUL.
  if (path.size() != raw.size() - 2 * escapes) return std::nullopt;
  if (path.empty() || (file && path[0] != '/')) return std::nullopt;
  return path;
}

}  // namespace lister
