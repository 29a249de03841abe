#include "lister/page/carried_templates.h"

#include <string>

#include "lister/page/stylesheet.h"

namespace lister {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A stylesheet's text without what cannot change the page's body: its comments, the text of its
// style and script blocks (the head, which libxslt makes of the very stylesheet, carries them)
// and white space alone between tags. CDATA sections and processing instructions are
// kept as they are, so that nothing in them passes for a comment.
std::string BodyTemplatesOf(std::string_view xsl) {
  constexpr std::string_view kStyleOpen = "<style type=\"text/css\"><![CDATA[";
  constexpr std::string_view kScriptOpen = "<script type=\"text/javascript\"><![CDATA[";
  std::string out;
  out.reserve(xsl.size());
  std::size_t pos = 0;
  const auto copyThrough = [&](std::string_view end) {
    const std::size_t stop = xsl.find(end, pos);
    const std::size_t next = stop == std::string_view::npos ? xsl.size() : stop + end.size();
    out.append(xsl.substr(pos, next - pos));
    pos = next;
  };
  while (pos < xsl.size()) {
    const std::string_view rest = xsl.substr(pos);
    if (rest.starts_with("<!--")) {
      const std::size_t stop = xsl.find("-->", pos + 4);
      pos = stop == std::string_view::npos ? xsl.size() : stop + 3;
    } else if (rest.starts_with(kStyleOpen) || rest.starts_with(kScriptOpen)) {
      const std::string_view open = rest.starts_with(kStyleOpen) ? kStyleOpen : kScriptOpen;
      out.append(open);
      const std::size_t stop = xsl.find("]]>", pos + open.size());
      pos = stop == std::string_view::npos ? xsl.size() : stop;
    } else if (rest.starts_with("<![CDATA[")) {
      copyThrough("]]>");
    } else if (rest.starts_with("<?")) {
      copyThrough("?>");
    } else if (!out.empty() && out.back() == '>' && IsBlank(xsl[pos])) {
      // White space alone between two tags is no text of the page: the XSLT processor strips it.
      const std::size_t next = xsl.find_first_not_of(" \t\r\n", pos);
      if (next == std::string_view::npos || xsl[next] == '<') {
        pos = next == std::string_view::npos ? xsl.size() : next;
      } else {
        out += xsl[pos++];
      }
    } else {
      out += xsl[pos++];
    }
  }
  return out;
}

}  // namespace

bool HasCarriedBodyTemplates(std::string_view stylesheet) {
  static const std::string carried = BodyTemplatesOf(CarriedStylesheet());
  return BodyTemplatesOf(stylesheet) == carried;
}

}  // namespace lister
