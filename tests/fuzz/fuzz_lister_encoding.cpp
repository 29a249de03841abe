// The tree document's encoders on arbitrary bytes: an attribute always parses back (libxml2) to
// the text with only the characters XML cannot hold replaced, a file link percent-decodes back
// to the path's exact bytes, and the one-pass and per-folder forms agree with the plain ones.
#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lister/core/tree_document.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What an attribute must read back as: tab, line feed and carriage return kept, other
// characters below 0x20, U+FFFE, U+FFFF and invalid bytes as U+FFFD.
std::string ExpectedValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto ch = platform::DecodeChar(text, i);
    const bool control = ch.length == 1 && ch.codePoint < 0x20 && ch.codePoint != '\t' &&
                         ch.codePoint != '\n' && ch.codePoint != '\r';
    if (ch.length == 0 || control || ch.codePoint == 0xFFFE || ch.codePoint == 0xFFFF) {
      out += "\xEF\xBF\xBD";
      i += ch.length == 0 ? 1 : ch.length;
    } else {
      out.append(text.substr(i, ch.length));
      i += ch.length;
    }
  }
  return out;
}

// The attribute value libxml2 reads from <a v="ENCODED"/>; aborts when it is not well formed.
std::string ParsedValue(const std::string& encoded) {
  const std::string doc = "<a v=\"" + encoded + "\"/>";
  xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "a.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  Check(parsed != nullptr);
  xmlChar* value = xmlGetProp(xmlDocGetRootElement(parsed), BAD_CAST "v");
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  xmlFreeDoc(parsed);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  std::abort();  // only upper-case hex is written
}

std::string PercentDecoded(std::string_view url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      out += url[i];
      continue;
    }
    Check(i + 2 < url.size());
    out += static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
    i += 2;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find('\0') != std::string_view::npos) return 0;  // names never hold a zero byte

  std::string attribute;
  lister::AppendAttribute(attribute, bytes);
  Check(ParsedValue(attribute) == ExpectedValue(bytes));

  // The link as the document holds it parses back to the percent-encoded path, which decodes to
  // the path's exact bytes and holds nothing a URL or XML would take apart.
  std::string encoded;
  lister::AppendUrlAttribute(encoded, bytes);
  const std::string link = ParsedValue(encoded);
  Check(PercentDecoded(link) == bytes);
  for (const char c : link) Check(c != '#' && c != '?' && static_cast<unsigned char>(c) >= 0x20);
  std::string reEncoded;
  lister::AppendAttribute(reEncoded, link);
  Check(encoded == reEncoded);

  // A folder and a name cut anywhere: the folder's shared stem and the encoded name make the
  // encoded link of the joined path.
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  const auto folder = bytes.substr(0, cut), name = bytes.substr(cut);
  std::string joined = lister::FileUrlStem(folder);
  lister::AppendUrlAttribute(joined, name);
  std::string whole = "File://";
  lister::AppendUrlAttribute(whole, platform::Join(folder, name));
  Check(joined == whole);
  return 0;
}
